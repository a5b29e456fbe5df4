/*
 * Each level takes a name qx_txN from the database's counter and is opened and closed through
 * openLevel and closeLevel. done_ makes commit or rollback act once, and an unfinished level rolls
 * back when destroyed.
 */
#include "database/transaction.h"

#include "database/engine_p.h"

namespace qx::db {

Transaction::Transaction(Database& db) : db_(db) {
    savepoint_ = QStringLiteral("qx_tx%1").arg(++db.impl()->savepointSeq);
    ok_ = openLevel(db, savepoint_, &outer_);
}
Transaction::~Transaction() {
    if (ok_ && !done_) rollback();
}
bool Transaction::commit() {
    if (!ok_ || done_) {
        // A level that never opened because an earlier failure ended the transaction.
        if (const Error& e = db_.abortedBy()) db_.setError(e.number, e.description);
        return false;
    }
    // done_ is set before closing, so a failed commit is not rolled back again by the destructor.
    done_ = true;
    return closeLevel(db_, savepoint_, outer_, true);
}
void Transaction::rollback() {
    if (!ok_ || done_) return;
    done_ = true;
    closeLevel(db_, savepoint_, outer_, false);
}

}  // namespace qx::db
