// The label and tray commands of the main window: Tools > "Define New Label Sheet",
// "Print Field Labels", "Print Lab Labels" and "Display  Info". The windows are top-level
// children of the main window, so clearing the windows or closing the site closes them.

#include <QFileInfo>
#include <QPointer>

#include "app/mdimain.h"
#include "app/session.h"
#include "labels/stocks.h"
#include "labels/ui/fieldlabelswindow.h"
#include "labels/ui/findobjectinfo.h"
#include "labels/ui/frmlabeldef.h"
#include "labels/ui/sheetartifactlabels.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"

namespace qx::app {

namespace {

class LabelsHost : public QObject {
  public:
    LabelsHost(Session& s, MDImain& m) : QObject(&s), session_(s), main_(m) {}

    // The stock catalogue, opened for changing in the user's folder; false when missing
    // and not created (the user has been asked) or when it cannot be opened.
    bool openCatalogue(bool askToCreate) {
        const QString path = labels::StockCatalogue::readPath();
        if (!QFileInfo::exists(path) && askToCreate) {
            if (prompter().message(QStringLiteral("Label database ('LabelSizes.mdb') not found.  "
                                                  "Create one now?"),
                                   Buttons::YesNo) != Answer::Yes)
                return false;
            if (!catalogue.openOrCreateEditable()) {
                prompter().message(catalogue.error());
                return false;
            }
            prompter().message(
                QStringLiteral("You must define sheet labels before printing field labels"));
            return false;
        }
        if (catalogue.isOpen()) return true;
        if (!catalogue.openOrCreateEditable()) {
            prompter().message(catalogue.error());
            return false;
        }
        return true;
    }

    void defineSheet() {
        if (!openCatalogue(false)) return;
        labels::frmLabeldef dlg(catalogue, &main_);
        execDialog(dlg);
    }

    void fieldLabels() {
        if (!session_.site().isOpen() || !openCatalogue(true)) return;
        if (!field) {
            auto* w = new labels::FieldLabels(session_.site(), catalogue, &main_);
            w->openUnitsEditor = [this](const QString& unit) {
                if (session_.openUnitsEditor) session_.openUnitsEditor(unit);
            };
            field = w;
        }
        field->show();
        field->raise();
    }

    void labLabels() {
        if (!session_.site().isOpen() || !openCatalogue(true)) return;
        if (!lab) lab = new labels::SheetArtifactLabels(session_.site(), catalogue, &main_);
        lab->show();
        lab->raise();
    }

    void displayInfo() {
        if (!session_.site().isOpen()) return;
        if (!info) info = new labels::FindObjectInfo(session_.site(), &main_);
        info->pages()->setCurrentIndex(labels::FindObjectInfo::InfoPage);
        info->show();
        info->raise();
    }

    labels::StockCatalogue catalogue;
    QPointer<labels::FieldLabels> field;
    QPointer<labels::SheetArtifactLabels> lab;
    QPointer<labels::FindObjectInfo> info;

  private:
    Session& session_;
    MDImain& main_;
};

}  // namespace

void Session::wireLabels() {
    auto* host = new LabelsHost(*this, main_);
    main_.setHandler(QStringLiteral("Tools|Define New Label Sheet"),
                     [host] { host->defineSheet(); });
    main_.setHandler(QStringLiteral("Tools|Print Field Labels"), [host] { host->fieldLabels(); });
    main_.setHandler(QStringLiteral("Tools|Print Lab Labels"), [host] { host->labLabels(); });
    main_.setHandler(QStringLiteral("Tools|Display Info"), [host] { host->displayInfo(); });
}

}  // namespace qx::app
