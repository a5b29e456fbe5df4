#pragma once
// A scoped transaction of one database.

#include <QString>

namespace qx::db {

class Database;

// Commits on commit(); rolls back when destroyed uncommitted. Nestable (savepoints).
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
    bool ok_ = false;
    bool done_ = false;
};

}  // namespace qx::db
