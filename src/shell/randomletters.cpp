/*
 * Builds each candidate from `length` uniform draws of 0..25 added to 'A', and draws again until
 * inUse rejects none or maxDraws runs out.
 */
#include "shell/randomletters.h"

#include <QRandomGenerator>

namespace qx {

QString RandomLetters(int length, const std::function<bool(const QString&)>& inUse, int maxDraws) {
    for (int draw = 0; draw < maxDraws; ++draw) {
        QString code;
        code.reserve(length);
        for (int i = 0; i < length; ++i)
            code += QChar(u'A' + int(QRandomGenerator::global()->bounded(26)));
        if (!inUse || !inUse(code)) return code;
    }
    return {};
}

}  // namespace qx
