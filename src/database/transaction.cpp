#include "database/transaction.h"

#include "database/engine_p.h"

namespace qx::db {

Transaction::Transaction(Database& db) : db_(db) {
    savepoint_ = QStringLiteral("qx_tx%1").arg(++db.impl()->savepointSeq);
    ok_ = db.savepoint(savepoint_);
}
Transaction::~Transaction() {
    if (ok_ && !done_) rollback();
}
bool Transaction::commit() {
    if (!ok_ || done_) return false;
    done_ = true;
    return db_.release(savepoint_);
}
void Transaction::rollback() {
    if (!ok_ || done_) return;
    done_ = true;
    const Error keep = db_.lastError();
    db_.rollbackTo(savepoint_);
    if (keep) db_.setError(keep.number, keep.description);
}

}  // namespace qx::db
