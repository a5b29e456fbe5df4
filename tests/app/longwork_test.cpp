// Long work lets events through: a user may close the job's window, open another site or
// quit while it runs. Each job is interrupted so from inside one of its progress steps;
// nothing may crash, the actions must wait for the job, and the site must be either as it
// was or complete.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "app/demosite.h"
#include "app/mdimain.h"
#include "app/programfixture.h"
#include "app/session.h"
#include "database/ui/frmupdatedb.h"
#include "database/site.h"
#include "fieldexchange/ui/addfieldce.h"
#include "fieldexchange/ui/convertwizardwindow.h"
#include "shell/longwork.h"
#include "shell/prompter.h"
#include "support/testfiles.h"

using namespace qx;

namespace {

// Calls `shown` with every object that is being shown while it lives.
class OnShow : public QObject {
  public:
    explicit OnShow(std::function<void(QObject*)> shown) : shown_(std::move(shown)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show) shown_(o);
        return false;
    }

  private:
    std::function<void(QObject*)> shown_;
};

class LongWorkTest : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        app::DemoOptions opt;
        opt.shots = 300;
        opt.seed = 7;
        QString error;
        ASSERT_TRUE(app::makeDemoSite(dir2.path(), opt, &second, &error)) << error.toStdString();
        main->show();
        main->startUp(summary.databasePath);
        ASSERT_TRUE(session->site().isOpen()) << prompts.texts().join("|").toStdString();
        before = fingerprint(summary.databasePath);
    }

    // Rows and values of the site's own tables, read through a connection of its own.
    static QString fingerprint(const QString& path) {
        db::Database d;
        if (!d.open(path)) return QStringLiteral("<cannot open>");
        return d
            .scalar(
                "SELECT (SELECT count(*) || ':' || total(X) || ':' || total(Y) || ':' || "
                "total(Z) FROM XYZ) || '/' || (SELECT count(*) || ':' || "
                "group_concat(CODE || LEVEL) FROM Context) || '/' || "
                "(SELECT count(*) FROM [Field Errors])")
            .toString();
    }
    static QString integrity(const QString& path) {
        db::Database d;
        if (!d.open(path)) return QStringLiteral("<cannot open>");
        db::Statement st = d.prepare("PRAGMA integrity_check");
        return st.next() ? st.textValue(0) : d.lastError().description;
    }

    // At the next event the job lets through: closes `jobWindow`, opens the second site and
    // quits, in that order, as a user clicking around would.
    void interruptAtNextStep(std::function<QWidget*()> jobWindow) {
        QTimer::singleShot(0, main.get(), [this, jobWindow] {
            busyWhenInterrupted = longWork().busy();
            if (QWidget* w = jobWindow ? jobWindow() : nullptr) w->close();
            main->OpenDatabases(second.databasePath);
            main->close();
        });
    }

    // Returns to the event loop, where waiting actions run.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // After the job: the actions waited for it, then ran; the first site is intact.
    void expectActionsRanAfterTheJob(const QString& stopQuestion) {
        EXPECT_TRUE(busyWhenInterrupted);
        EXPECT_TRUE(prompts.texts().contains(stopQuestion))
            << prompts.texts().join("|").toStdString();
        EXPECT_FALSE(longWork().busy());
        settle();
        EXPECT_EQ(session->site().paths.MainFileName, second.databasePath)
            << prompts.texts().join("|").toStdString();
        EXPECT_EQ(main->windowTitle(), second.databasePath);
        EXPECT_FALSE(main->isVisible());
        EXPECT_EQ(integrity(summary.databasePath), "ok");
    }

    QTemporaryDir dir2;
    app::DemoSummary second;
    QString before;
    bool busyWhenInterrupted = false;
};

}  // namespace

TEST_F(LongWorkTest, FieldImport) {
    main->action("File|Import|Field Data (Sighter Windows or SighterCE)")->trigger();
    QPointer<field::AddFieldCE> w = main->findChild<field::AddFieldCE*>();
    ASSERT_TRUE(w) << prompts.texts().join("|").toStdString();
    w->setMode(field::AddFieldCE::Mode::WindowsPC);
    interruptAtNextStep([w] { return w.data(); });
    w->appendData();
    // Asked to stop at its first step, the import leaves the site as it was.
    EXPECT_TRUE(
        prompts.texts().contains("The append was stopped.  The site database is "
                                 "unchanged."))
        << prompts.texts().join("|").toStdString();
    expectActionsRanAfterTheJob("Stop the field import?");
    EXPECT_TRUE(!w || !w->isVisible());
    EXPECT_EQ(fingerprint(summary.databasePath), before);
}

TEST_F(LongWorkTest, CheckStoppedByTheInterruption) {
    interruptAtNextStep({});
    main->action("Tools|Check DB for Quarrix")->trigger();
    expectActionsRanAfterTheJob("Stop the database check?");
    EXPECT_EQ(fingerprint(summary.databasePath), before);
}

TEST_F(LongWorkTest, RepairRunsToTheEnd) {
    // A site missing one of its reference tables needs a repair.
    ASSERT_TRUE(session->site().MainDB->catalogue().deleteTable("Sighter_Poles"));
    // "Repair" is clicked as soon as the list of changes is shown.
    OnShow clickRepair([this](QObject* o) {
        auto* dlg = qobject_cast<db::frmUpdateDB*>(o);
        if (!dlg) return;
        QTimer::singleShot(0, dlg, [this, dlg] {
            interruptAtNextStep([dlg] { return dlg; });
            dlg->repairButton()->click();
        });
    });
    main->action("Tools|Check DB for Quarrix")->trigger();
    expectActionsRanAfterTheJob("Stop the repair?");
    // The repair cannot stop part-way: it completed.
    db::Database d;
    ASSERT_TRUE(d.open(summary.databasePath));
    EXPECT_TRUE(d.catalogue().tableExists("Sighter_Poles"));
    EXPECT_EQ(fingerprint(summary.databasePath), before);
}

TEST_F(LongWorkTest, Optimize) {
    interruptAtNextStep({});
    main->action("Tools|Optimize Performance")->trigger();
    expectActionsRanAfterTheJob("Stop the optimization?");
    EXPECT_EQ(fingerprint(summary.databasePath), before);
}

TEST_F(LongWorkTest, Compact) {
    prompts.pushAnswer(Answer::Yes);  // "This may take a few minutes ... Continue?"
    interruptAtNextStep({});
    main->action("Tools|Compact Database")->trigger();
    expectActionsRanAfterTheJob("Stop the compaction?");
    EXPECT_FALSE(prompts.texts().contains("File compacted"));
    EXPECT_EQ(fingerprint(summary.databasePath), before);
}

TEST_F(LongWorkTest, NoDropsTheActionAndTheWorkGoesOn) {
    main->action("File|Import|Field Data (Sighter Windows or SighterCE)")->trigger();
    QPointer<field::AddFieldCE> w = main->findChild<field::AddFieldCE*>();
    ASSERT_TRUE(w);
    w->setMode(field::AddFieldCE::Mode::WindowsPC);
    // Answers No to "Stop ...?" and the default to everything else.
    struct KeepGoing : ScriptedPrompter {
        Answer message(const QString& text, Buttons b, const QString& t, Icon i) override {
            const Answer a = ScriptedPrompter::message(text, b, t, i);
            return text.startsWith("Stop ") ? Answer::No : a;
        }
    } keepGoing;
    PrompterGuard installed(&keepGoing);
    QTimer::singleShot(0, main.get(), [this] { main->close(); });
    w->appendData();
    settle();
    EXPECT_TRUE(keepGoing.texts().contains("Stop the field import?"));
    ASSERT_TRUE(w);
    EXPECT_GT(w->counters().addXYZ, 0) << keepGoing.texts().join("|").toStdString();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(session->site().paths.MainFileName, summary.databasePath);
}

TEST_F(LongWorkTest, WizardTransfer) {
    // A database holding an old table of 2,500 shots (enough for several progress steps).
    const QString target = dir2.filePath("old.mdb");
    {
        db::Database d;
        ASSERT_TRUE(d.create(target));
        using qxtest::fd;
        ASSERT_TRUE(d.catalogue().createTable(
            "Old Shots",
            {fd("Unit", db::TypeText, 10), fd("ID", db::TypeLong), fd("X", db::TypeDouble),
             fd("Y", db::TypeDouble), fd("Z", db::TypeDouble)}));
        db::Transaction tx(d);
        for (int i = 1; i <= 2500; ++i)
            ASSERT_TRUE(
                d.execute("INSERT INTO [Old Shots] VALUES ('A1', ?, ?, 2.0, 3.0)", {i, i * 0.5}));
        ASSERT_TRUE(tx.commit());
    }
    const QString firstSite = summary.databasePath;
    auto* w = new field::ConvertWizard(
        main.get(), [this] { session->site().release(); },
        [this](const QString& p) { main->OpenDatabases(p); });
    QPointer<field::ConvertWizard> guardW(w);
    w->show();
    ASSERT_TRUE(w->model().openDatabase(target));
    // Page 1: no handheld program, an existing table.
    const auto radios = w->findChildren<QRadioButton*>();
    QList<QRadioButton*> yes, no;
    for (QRadioButton* r : radios) {
        if (r->text() == "Yes") yes << r;
        if (r->text() == "No") no << r;
    }
    ASSERT_EQ(yes.size(), 3);
    auto button = [w](const QString& text) -> QPushButton* {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisibleTo(w)) return b;
        return nullptr;
    };
    button("Next")->click();
    no[0]->setChecked(true);
    yes[2]->setChecked(true);
    QListWidgetItem* table = nullptr;
    for (QListWidget* l : w->findChildren<QListWidget*>())
        for (QListWidgetItem* i : l->findItems("Old Shots", Qt::MatchFixedString)) table = i;
    ASSERT_NE(table, nullptr) << prompts.texts().join("|").toStdString();
    table->listWidget()->setCurrentItem(table);
    button("Next")->click();
    ASSERT_EQ(w->page(), 3);
    interruptAtNextStep([guardW] { return guardW.data(); });
    QPushButton* transfer = button("Transfer Data");
    ASSERT_NE(transfer, nullptr);
    transfer->click();
    expectActionsRanAfterTheJob("Stop the data transfer?");
    EXPECT_FALSE(guardW && guardW->isVisible());
    // The transfer is all or nothing.
    db::Database d;
    ASSERT_TRUE(d.open(target));
    const qint64 n =
        d.catalogue().tableExists("XYZ") ? d.scalar("SELECT count(*) FROM XYZ").toLongLong() : 0;
    EXPECT_TRUE(n == 0 || n == 2500) << n;
    EXPECT_EQ(fingerprint(firstSite), before);
    delete guardW.data();
}
