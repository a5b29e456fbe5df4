#pragma once
// Small helpers shared by the test programs: whole-file reads and writes, and field
// definitions for building fixture tables.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "database/engine.h"

namespace qxtest {

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline qx::db::FieldDef fd(const char* name, int type, int size = 0) {
    return qx::db::FieldDef::typed(QString::fromLatin1(name), type, size);
}

}  // namespace qxtest
