// Rows written from C++ by one INSERT … SELECT: values keep their kinds and the table's
// affinity applies, and a failure of the source or the engine writes nothing.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <vector>

#include "database/engine.h"
#include "database/rowfeed.h"
#include "database/transaction.h"

using namespace qx::db;

namespace {

struct Row {
    QVariant k, name, x;
};

// Gives `rows`, failing instead of giving row `failAt` (1-based; 0 never fails).
class Given : public RowSource {
  public:
    Given(std::vector<Row> rows, int failAt = 0) : rows_(std::move(rows)), failAt_(failAt) {}
    bool next() override {
        ++at_;
        if (at_ == failAt_) {
            fail(QStringLiteral("source gave up at row %1").arg(at_));
            return false;
        }
        return at_ <= int(rows_.size());
    }
    void value(int c, FeedValue& out) override {
        const Row& r = rows_[size_t(at_ - 1)];
        const QVariant& v = c == 0 ? r.k : c == 1 ? r.name : r.x;
        if (v.isNull())
            out.null();
        else if (v.typeId() == QMetaType::Int)
            out.integer(v.toInt());
        else if (v.typeId() == QMetaType::Double)
            out.real(v.toDouble());
        else
            out.text(v.toString());
    }

  private:
    std::vector<Row> rows_;
    int failAt_;
    int at_ = 0;
};

class Feed : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath("f.mdb")));
        ASSERT_TRUE(db.execute("CREATE TABLE T (k LONG NOT NULL, name TEXT(10), x DOUBLE)"));
        ASSERT_TRUE(db.execute("CREATE UNIQUE INDEX ByK ON T (k)"));
        ASSERT_TRUE(db.execute("INSERT INTO T VALUES (100, 'before', 0.5)"));
    }
    QString dump() {
        QString s;
        db.forEachRow("SELECT k, typeof(k), name, x, typeof(x) FROM T ORDER BY k", {},
                      [&](const Statement& r) {
                          for (int c = 0; c < 5; ++c)
                              s += r.value(c).toString() + (c < 4 ? "," : ";");
                          return true;
                      });
        return s;
    }
    QTemporaryDir dir;
    Database db;
    const QStringList cols{"k", "name", "x"};
};

}  // namespace

TEST_F(Feed, WritesEveryRowWithTheTableAffinity) {
    // "7" into a LONG column becomes the integer 7; a Null name stays Null; "2.25" text into
    // DOUBLE is stored as the number.
    Given src({{1, "Flake", 1.5}, {QString("7"), QVariant(), QString("2.25")}, {3, "a'b", 0.0}});
    qint64 n = -1;
    ASSERT_TRUE(insertRows(db, "T", cols, src, &n)) << db.lastError().description.toStdString();
    EXPECT_EQ(n, 3);
    EXPECT_EQ(dump(),
              "1,integer,Flake,1.5,real;3,integer,a'b,0,real;7,integer,,2.25,real;"
              "100,integer,before,0.5,real;");
}

TEST_F(Feed, AFailureWritesNothing) {
    const QString before = dump();
    struct Case {
        const char* what;
        std::vector<Row> rows;
        int failAt;
        bool inOuterTransaction;
        QString error;  // empty: the engine's own message
    };
    const std::vector<Case> cases = {
        {"source fails on the last row",
         {{1, "a", 1.0}, {2, "b", 2.0}},
         2,
         false,
         "source gave up at row 2"},
        {"unique index refuses row 2", {{5, "a", 1.0}, {100, "dup", 2.0}}, 0, false, {}},
        {"not null refused", {{6, "a", 1.0}, {QVariant(), "b", 2.0}}, 0, false, {}},
        {"inside a caller's transaction", {{8, "a", 1.0}}, 2, true, "source gave up at row 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Given src(c.rows, c.failAt);
        qint64 n = -1;
        QString error;
        if (c.inOuterTransaction) {
            Transaction outer(db);
            ASSERT_TRUE(db.execute("INSERT INTO T VALUES (200, 'outer', 1)"));
            EXPECT_FALSE(insertRows(db, "T", cols, src, &n));
            error = db.lastError().description;
            // Only the feed's own rows are undone; the caller's work goes on.
            EXPECT_EQ(db.scalar("SELECT count(*) FROM T").toInt(), 2);
            outer.rollback();
        } else {
            EXPECT_FALSE(insertRows(db, "T", cols, src, &n));
            error = db.lastError().description;
        }
        EXPECT_EQ(n, 0);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(Feed, TypedSqlCannotReachASource) {
    // The source is bound as a typed pointer: text typed as the argument yields nothing.
    Statement s = db.prepare("SELECT count(*) FROM qx_feed('0x1234')");
    ASSERT_TRUE(s.isValid());
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toInt(), 0);
}
