// The final-label window's checks of an entered object, its value-to-design assignments
// and its queue.

#include <gtest/gtest.h>

#include "labelfixture.h"
#include "labels/finaldesk.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::labels;

namespace {

// Every test starts with three designs in the settings file and Context's material field chosen as
// the value field. It also has Done Labels rows for D12-345 (TamisCheck 2) and D12-346 (TamisCheck
// 1).
class Desk : public labelfixture::LabelSite {
  protected:
    void SetUp() override {
        LabelSite::SetUp();
        for (const char* n : {"Bone", "Lithic", "Tamis"}) {
            LabelDesign d;
            d.name = n;
            d.barcode = true;
            ASSERT_TRUE(writeDesign(site.paths.DatabaseINIFile, d));
        }
        ASSERT_TRUE(desk.open());
        desk.loadDesigns();
        ASSERT_TRUE(desk.chooseField("CONTEXT", "material"));
        // IDs are padded to the site's ID width, the form the fixture used for Context, so these
        // rows belong to those objects.
        const QString j = db::JustifyID("345", site.keys.IDWidth);
        const QString k = db::JustifyID("346", site.keys.IDWidth);
        ASSERT_TRUE(db().execute(
            "INSERT INTO [Done Labels] (Unit, ID, TamisCheck) VALUES ('D12',?,2)", {j}));
        ASSERT_TRUE(db().execute(
            "INSERT INTO [Done Labels] (Unit, ID, TamisCheck) VALUES ('D12',?,1)", {k}));
    }
    FinalLabelDesk desk{site};
    // Holding the scripted prompter in the guard routes the desk's questions to it. It records
    // each question's text and returns the answers pushed beforehand.
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};

}  // namespace

// Each case gives the entered code, the answer queued for any question, the expected outcome, and
// the first question's text (empty when nothing is asked).
TEST_F(Desk, EnteredObjectsAreCheckedAndLabelledObjectsQuestioned) {
    const struct {
        const char* code;
        Answer answer;
        FinalLabelDesk::Entry result;
        const char* asked;
    } cases[] = {
        {"", Answer::Yes, FinalLabelDesk::Entry::Ignored, ""},
        {"A12", Answer::Yes, FinalLabelDesk::Entry::Refused, "Input as Unit-ID"},
        {"a12/7", Answer::Yes, FinalLabelDesk::Entry::Accepted, ""},
        {"A12-7.9", Answer::Yes, FinalLabelDesk::Entry::Accepted, ""},
        {"A12-7.3", Answer::No, FinalLabelDesk::Entry::Refused, "Parity Error -- A12-7.3"},
        {"A12-8", Answer::Yes, FinalLabelDesk::Entry::Refused,
         "Error -- Artifact not found in Database"},
        // TamisCheck 2 and value TAMIS: the Tamis question; TamisCheck 1: already labelled.
        {"D12-345", Answer::No, FinalLabelDesk::Entry::Refused,
         "Three labels already printed for this Tamis. Continue anyway?"},
        {"D12-346", Answer::No, FinalLabelDesk::Entry::Refused,
         "Artifact already labeled. Continue anyway?"},
        {"D12-346", Answer::Yes, FinalLabelDesk::Entry::Accepted,
         "Artifact already labeled. Continue anyway?"},
    };
    // Clearing before each entry leaves only that entry's questions in texts(). D12-346 is asked
    // the same question twice, and only the Yes answer lets it through.
    for (const auto& c : cases) {
        prompts.clear();
        prompts.pushAnswer(c.answer);
        EXPECT_EQ(desk.enter(c.code), c.result) << c.code;
        const QStringList texts = prompts.texts();
        EXPECT_EQ(texts.isEmpty() ? QString() : texts.first(), QString::fromLatin1(c.asked))
            << c.code;
    }
    // After an accepted entry the desk keeps the unit, the ID without its padding, and the
    // object's material read from the chosen field.
    desk.enter("d12/346");
    EXPECT_EQ(desk.unit(), "D12");
    EXPECT_EQ(desk.id(), "346");
    EXPECT_EQ(desk.value(), "bone");
}

// Values match without regard to case: "LITHIC" and "lithic" are one value, so it ends up assigned
// to both the Lithic and Bone designs.
TEST_F(Desk, AssignedDesignsAreTickedByValueAndQueuedInDesignOrder) {
    ASSERT_TRUE(desk.assign("LITHIC", "Lithic"));
    ASSERT_TRUE(desk.assign("lithic", "Bone"));
    ASSERT_TRUE(desk.assign("bone", "Bone"));
    // A fresh desk reads the same assignments from LabelDefs.
    FinalLabelDesk again(site);
    again.loadDesigns();
    ASSERT_TRUE(again.chooseField("context", "MATERIAL"));
    QStringList names = again.assigned("Lithic");
    names.sort();
    EXPECT_EQ(names, (QStringList{"Bone", "Lithic"}));
    ASSERT_EQ(again.enter("D12-123"), FinalLabelDesk::Entry::Accepted);
    // ticked follows the loaded design order Bone, Lithic, Tamis. D12-123's material is lithic, so
    // the first two are set and its two labels come out in that order with the stored value.
    EXPECT_EQ(again.ticked, (QVector<bool>{true, true, false}));
    const QVector<FinalLabel> labels = again.labelsForEntry();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0].content, "Bone");
    EXPECT_EQ(labels[1].content, "Lithic");
    EXPECT_EQ(labels[1].value, "lithic");
    // Unassigning also ignores case, on both the value and the design name.
    ASSERT_TRUE(again.unassign("LITHIC", "bone"));
    EXPECT_EQ(again.assigned("lithic"), QStringList{"Lithic"});
    // Three values remain listed, one per distinct material among the fixture's objects.
    EXPECT_EQ(again.values().size(), 3);
}

// With positions at 5 and five labels queued, the sheet is full. Any further entry is refused with
// a single request to print first.
TEST_F(Desk, RemovingAQueuedLabelMovesTheLaterOnesBack) {
    desk.positions = 5;
    for (int i = 1; i <= 5; ++i) desk.queue << FinalLabel{"D12", QString::number(i), "", "Bone"};
    EXPECT_TRUE(desk.full());
    prompts.clear();
    EXPECT_EQ(desk.enter("A12-7"), FinalLabelDesk::Entry::Refused);
    EXPECT_EQ(prompts.texts(), QStringList{"Print Sheet Before Continuing"});
    // remove takes a 0-based index: removing 1 drops the label with ID "2", the later ones move
    // up, and a position frees.
    desk.remove(1);
    ASSERT_EQ(desk.queue.size(), 4);
    QStringList ids;
    for (const auto& l : desk.queue) ids << l.id;
    EXPECT_EQ(ids, (QStringList{"1", "3", "4", "5"}));
    EXPECT_FALSE(desk.full());
}
