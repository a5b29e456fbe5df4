/*
 * Reads the shots of a set of objects by walking two sorted scans side by side instead of looking
 * up each object. start prepares a key scan (Unit, ID of the translated key query) and a scan of
 * all of XYZ, both ordered by Unit and ID under NOCASE, then loads the first key group. next steps
 * through the shots, moving to later key groups as shots overtake them and giving each matching
 * shot once, or once per listing. nextGroup and next share the group state (unit_, id_, times_,
 * keyPending_) and the repeat count left_. compareNoCase mirrors NOCASE so the C++ comparisons
 * agree with the SQL ordering of both scans.
 */
#include "selection/shotmerge.h"

#include <sqlite3.h>

#include "database/database.h"

namespace qx::sel {

namespace {

// Only ASCII A–Z are lowered; every other byte, including UTF-8 lead and continuation bytes, stays
// as it is, as NOCASE does.
unsigned char fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Reads the key of the current row; false when it cannot match anything (a Null part).
// Sets *unsupported for a value that is neither text nor Null.
bool readKey(const db::Statement& s, const char** u, int* nu, const char** i, int* ni,
             bool* unsupported) {
    const int tu = s.sqliteType(0), ti = s.sqliteType(1);
    // A Null Unit or ID can equal no key, so the row is skipped rather than compared.
    if (tu == SQLITE_NULL || ti == SQLITE_NULL) return false;
    // Values of any other type are not compared here; the flag tells the caller to give up on the
    // merge and run the query itself.
    if (tu != SQLITE_TEXT || ti != SQLITE_TEXT) {
        *unsupported = true;
        return false;
    }
    *u = s.utf8Value(0, nu);
    *i = s.utf8Value(1, ni);
    return true;
}

// Compares the held group key with a row's key: Unit first, then ID only when the Units tie.
// Negative means the group sorts before the row, e.g. unit_ "A" against "b" gives 'a' − 'b' = −1.
int compareKey(const std::string& unit, const std::string& id, const char* u, int nu, const char* i,
               int ni) {
    const int c = compareNoCase(unit.data(), int(unit.size()), u, nu);
    return c != 0 ? c : compareNoCase(id.data(), int(id.size()), i, ni);
}

}  // namespace

// Compares the common prefix byte by byte after folding, then the shorter key sorts first: "ab"
// against "ABC" ties on two bytes and gives 2 − 3 = −1.
int compareNoCase(const char* a, int na, const char* b, int nb) {
    const int n = na < nb ? na : nb;
    for (int k = 0; k < n; ++k) {
        const int d = int(fold(static_cast<unsigned char>(a[k]))) -
                      int(fold(static_cast<unsigned char>(b[k])));
        if (d != 0) return d;
    }
    return na - nb;
}

bool ShotMerge::start(db::Database& db, const QString& query, const ObjectKeys& keys) {
    if (!keys.isSet()) return false;
    // The query is only prepared, so anything the engine would refuse in it makes the merge refuse
    // too.
    if (!db.prepareJet(query).isValid()) return false;
    const QString keySql = db.translate(keys.jetSql);
    // An empty translation means the key query has no SQL form for the engine.
    if (keySql.isEmpty()) return false;
    // Both scans come in the order of the key columns' own collation (their indexes).
    keys_ =
        db.prepare(QStringLiteral("SELECT k.Unit, k.ID FROM (") + keySql +
                   QStringLiteral(") AS k ORDER BY k.Unit COLLATE NOCASE, k.ID COLLATE NOCASE"));
    shots_ =
        db.prepare(QStringLiteral("SELECT Unit, ID, X, Y, Z, Suffix FROM XYZ "
                                  "ORDER BY Unit COLLATE NOCASE, ID COLLATE NOCASE, Suffix"));
    if (!keys_.isValid() || !shots_.isValid()) return false;
    distinct_ = keys.distinct;
    keysLeft_ = true;
    keyPending_ = false;
    unsupported_ = false;
    left_ = 0;
    // Loads the first key group; with no keys at all times_ stays 0 and next gives no rows.
    return nextGroup();
}

// Collects consecutive key rows equal to the first one into a group counted by times_, leaving the
// first differing row pending in keys_. Keys (a,1), (A,1), (b,2) give group a/1 with times_ 2 and
// (b,2) pending. False only for an unsupported value.
bool ShotMerge::nextGroup() {
    times_ = 0;
    while (keysLeft_) {
        // A pending row is already loaded, so stepping would lose it.
        if (!keyPending_ && !keys_.next()) {
            keysLeft_ = false;
            break;
        }
        keyPending_ = false;
        const char *u, *i;
        int nu, ni;
        if (!readKey(keys_, &u, &nu, &i, &ni, &unsupported_)) {
            if (unsupported_) return false;
            continue;
        }
        if (times_ == 0) {
            unit_.assign(u, size_t(nu));
            id_.assign(i, size_t(ni));
            times_ = 1;
        } else if (compareKey(unit_, id_, u, nu, i, ni) == 0) {
            ++times_;
        } else {
            // The differing row starts the next group on the following call.
            keyPending_ = true;
            break;
        }
    }
    return true;
}

const db::Statement* ShotMerge::next() {
    // Repeats of the same shot are given without stepping shots_, so the statement still holds
    // that row.
    if (left_ > 0) {
        --left_;
        return &shots_;
    }
    // times_ 0 means no key group is left, so no later shot can match.
    while (times_ > 0 && !unsupported_ && shots_.next()) {
        const char *u, *i;
        int nu, ni;
        if (!readKey(shots_, &u, &nu, &i, &ni, &unsupported_)) {
            if (unsupported_) return nullptr;
            continue;
        }
        int c = compareKey(unit_, id_, u, nu, i, ni);
        // The shot sorts after the group, so later groups are read until one reaches or passes the
        // shot.
        while (c < 0) {
            if (!nextGroup()) return nullptr;
            // Keys are exhausted: no remaining shot can match.
            if (times_ == 0) return nullptr;
            c = compareKey(unit_, id_, u, nu, i, ni);
        }
        // The shot sorts before the current group: no key lists it.
        if (c > 0) continue;
        // A shot listed three times without distinct gives left_ 2, so it comes out three times in
        // all.
        left_ = distinct_ ? 0 : times_ - 1;
        return &shots_;
    }
    return nullptr;
}

}  // namespace qx::sel
