/*
 * Keeps one remembered placement per named window in a list. load() fills the list from the joined
 * "Form" value and entries() turns it back into comma-separated texts for saveFormPositions().
 * record() stores a window's placement, marking maximised and minimised shapes by their sizes.
 * restore() turns a stored placement into where a loading window goes. Both go through entry(),
 * which adds a bare entry for an unknown name, while hasEntry() and hasPlace() only look.
 */
#include "shell/formposition.h"

#include <algorithm>

#include "shell/ini.h"
#include "shell/twips.h"

namespace qx {

namespace {

// Blank or non-numeric text becomes 0, because iniToDouble returns 0 when parsing fails.
float number(const QString& s) {
    return static_cast<float>(iniToDouble(s));
}

// Uses seven significant digits and always writes ".", so 1440 is written as "1440".
QString text(float v) {
    return QString::number(static_cast<double>(v), 'g', 7);
}

}  // namespace

FormPositionList::Entry FormPositionList::parse(const QString& piece) {
    Entry e;
    const QStringList parts = piece.split(QLatin1Char(','));
    e.name = parts.first();
    // A piece with no comma gives a name with an all-zero placement, which hasPlace() reports as
    // not placed.
    if (parts.size() < 2) return e;
    float* fill[3] = {&e.pos.left, &e.pos.top, &e.pos.height};
    // For "Main,120,240,3000,4000" the loop fills Left 120, Top 240 and Height 3000, and Width
    // takes 4000. For "A,1,2" only Left 1 is filled and Width is 2. In "A,1,2,3,4,5" the 4 is
    // skipped and Width is 5.
    for (int i = 1; i < parts.size() - 1 && i <= 3; ++i) *fill[i - 1] = number(parts[i]);
    e.pos.width = number(parts.last());
    return e;
}

void FormPositionList::load(const QString& joined) {
    list_.clear();
    for (const QString& piece : SplitINIList(joined)) {
        // Adjacent separators give empty pieces, which would otherwise become nameless entries.
        if (piece.isEmpty()) continue;
        list_.push_back(parse(piece));
    }
}

QStringList FormPositionList::entries() const {
    QStringList out;
    for (const Entry& e : list_)
        out << QStringList{e.name, text(e.pos.left), text(e.pos.top), text(e.pos.height),
                           text(e.pos.width)}
                   .join(QLatin1Char(','));
    return out;
}

FormPositionList::Entry& FormPositionList::entry(const QString& name) {
    for (Entry& e : list_)
        if (e.name == name) return e;
    // The new entry has an all-zero placement, so hasEntry() is true but hasPlace() stays false.
    list_.push_back({name, {}});
    return list_.back();
}

void FormPositionList::record(const QString& name, double left, double top, double height,
                              double width, WindowShape shape) {
    FormPlacement& p = entry(name).pos;
    p.left = left < 0 ? 10.0f : static_cast<float>(left);
    p.top = top < 0 ? 10.0f : static_cast<float>(top);
    switch (shape) {
        case WindowShape::Maximised:
            // Both sizes are set to the marker, but restore() checks only the height.
            p.height = p.width = kMaximised;
            break;
        case WindowShape::Minimised:
            // A minimised window keeps no size, so restore() later leaves its size unset.
            p.height = p.width = 0;
            break;
        case WindowShape::Normal:
            p.height = static_cast<float>(height);
            p.width = static_cast<float>(width);
            break;
    }
}

bool FormPositionList::hasEntry(const QString& name) const {
    return std::any_of(list_.begin(), list_.end(), [&](const Entry& e) { return e.name == name; });
}

bool FormPositionList::hasPlace(const QString& name) const {
    for (const Entry& e : list_)
        if (e.name == name) return e.pos != FormPlacement{};
    return false;
}

FormRestore FormPositionList::restore(const QString& name, double areaWidth, double areaHeight) {
    // Taken by copy after entry(), which adds the name when it is missing.
    const FormPlacement p = entry(name).pos;
    FormRestore r;
    // With an area 10000 twips wide, a stored Left of 12000 is restored as 1.
    r.left = (p.left < 0 || p.left > areaWidth) ? 1.0 : p.left;
    r.top = (p.top < 0 || p.top > areaHeight) ? 500.0 : p.top;
    if (p.height == kMaximised) {
        r.maximise = true;
    } else if (p.height > 0) {
        r.height = p.height;
        if (p.width > 0) r.width = p.width;
    }
    return r;
}

FormPositionList& formPositions() {
    // A function-local static rather than part of ProgramState, so it outlives any ProgramScope.
    static FormPositionList l;
    return l;
}

void loadFormPositions(const QString& iniFile) {
    // ReadINI joins repeated Form lines with the code-1 separator, which load() splits again.
    formPositions().load(iniValue(iniFile, QStringLiteral("[Forms]"), QStringLiteral("Form")));
}

bool saveFormPositions(const QString& iniFile) {
    // The list writes one Form line per window. Because Form is a requested key, WriteINI drops
    // the old Form lines first, so an empty list clears the section's entries.
    IniVars vars{{QStringLiteral("Form"), QString(), formPositions().entries()}};
    return WriteINI(iniFile, QStringLiteral("[Forms]"), vars);
}

}  // namespace qx
