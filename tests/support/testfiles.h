#pragma once
// Small helpers shared by the test programs: whole-file reads and writes, and field
// definitions for building fixture tables.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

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

// The rows a Jet SELECT returns as "a|b;c|d", Null as \N and reals in Jet's text; on
// failure `failure` with the engine's error.
inline QString rowsText(qx::db::Database& db, const QString& sql,
                        QString (*failure)(const qx::db::Error&)) {
    QStringList out;
    const bool ok = db.forEachRow(sql, {}, [&](const qx::db::Statement& s) {
        QStringList cells;
        for (int i = 0; i < s.columnCount(); ++i) {
            const QVariant v = s.value(i);
            cells << (v.isNull()                               ? QStringLiteral("\\N")
                      : v.metaType().id() == QMetaType::Double ? qx::db::jetNumberText(v.toDouble())
                                                               : v.toString());
        }
        out << cells.join(u'|');
        return true;
    });
    if (!ok) return failure(db.lastError());
    return out.join(u';');
}

}  // namespace qxtest
