#pragma once
// A scoped transaction of one database.

#include <QString>

namespace qx::db {

class Database;

// Commits on commit(); rolls back when destroyed uncommitted. Nestable: the outermost runs
// BEGIN IMMEDIATE (waiting up to the busy timeout for another program's lock), inner ones
// make savepoints. When a failure ended the whole transaction (Database::abortedBy()),
// commit() of every level fails with that first failure.
class Transaction {
  public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool ok() const { return ok_; }
    bool commit();
    void rollback();

  private:
    Database& db_;
    QString savepoint_;
    bool outer_ = false;
    bool ok_ = false;
    bool done_ = false;
};

}  // namespace qx::db
