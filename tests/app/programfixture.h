#pragma once
// The whole program headless: a 3000-shot demo site, the main window and its session,
// and a scripted prompter. Torn down so the next test starts from a clean program state.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "app/demosite.h"
#include "app/mdimain.h"
#include "app/session.h"
#include "database/site.h"
#include "shell/appstate.h"
#include "shell/program.h"
#include "shell/prompter.h"

class ProgramFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        qx::app::DemoOptions opt;
        opt.shots = 3000;
        QString error;
        ASSERT_TRUE(qx::app::makeDemoSite(dir.path(), opt, &summary, &error))
            << error.toStdString();
        main = std::make_unique<qx::MDImain>(dir.filePath("quarrix.ini"));
        session = std::make_unique<qx::app::Session>(*main);
    }
    void TearDown() override {
        session.reset();
        main.reset();
        qx::MDImain::setDatabaseOpener(nullptr);
    }

    qx::ProgramScope programState;
    QTemporaryDir dir;
    qx::app::DemoSummary summary;
    qx::ScriptedPrompter prompts;
    qx::PrompterGuard guard{&prompts};
    std::unique_ptr<qx::MDImain> main;
    std::unique_ptr<qx::app::Session> session;
};
