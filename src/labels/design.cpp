/*
 * Keeps label designs in the settings file through ReadINI and WriteINI: two name lists under
 * repeated "LabelName" keys, and one section per design with a key per element kind holding
 * comma-joined entries, plus BarCode and CenterBarCode flags. readDesign, writeDesign and
 * deleteDesign all build their IniVars in the same order (kKeys first, then the two flags) and
 * find values by that position. writeDesign and deleteDesign change the name lists before the
 * section, and stop before touching the section if a list write fails.
 */
#include "labels/design.h"

#include <cmath>

#include "database/dbtypes.h"
#include "shell/ini.h"

namespace qx::labels {

namespace {

const QString kNames = QStringLiteral("[LabelNames]");
const QString kSheetNames = QStringLiteral("[sheetLabelNames]");
const QString kNameKey = QStringLiteral("LabelName");

struct KindKey {
    ElementKind kind;
    const char* key;
};
// This order fixes both the key order written to each section and the index readDesign uses for
// each kind; BarCode sits at index std::size(kKeys) and CenterBarCode one after it.
const KindKey kKeys[] = {{ElementKind::Normal, "NormalLabel"}, {ElementKind::Bold, "BoldedLabel"},
                         {ElementKind::Linked, "LinkedLabel"}, {ElementKind::Box, "Box"},
                         {ElementKind::Line, "Line"},          {ElementKind::Squid, "Squid"}};

QString section(const QString& name) {
    return QStringLiteral("[LabelDef:") + name + QStringLiteral("]");
}

QStringList readList(const QString& ini, const QString& header) {
    IniVars vars{{kNameKey, QString(), {}}};
    ReadINI(ini, header, vars);
    QStringList out;
    // Entries are trimmed, and blank ones are dropped.
    for (const QString& n : SplitINIList(vars[0].value))
        if (!n.trimmed().isEmpty()) out << n.trimmed();
    return out;
}

bool writeList(const QString& ini, const QString& header, const QStringList& names) {
    IniVars vars{{kNameKey, QString(), names}};
    return WriteINI(ini, header, vars);
}

QStringList without(QStringList names, const QString& name) {
    // Every entry equal to `name` ignoring case is removed, so the list holds no case-variant
    // duplicates of it afterwards.
    names.removeIf([&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    return names;
}

// Splits "a,b,c" taking the last `numbers` parts as numbers; everything before them is the
// caption. False when a number is missing or not numeric.
bool splitFromRight(const QString& value, int numbers, QString* caption, double* out) {
    QString rest = value;
    // Example with numbers 2: "Site, A,120,300" yields 300, then 120, leaving "Site, A" as the
    // caption; "120,300" with no caption takes 300, then the whole remaining "120" when i reaches
    // 0.
    for (int i = numbers - 1; i >= 0; --i) {
        const int comma = int(rest.lastIndexOf(u','));
        // A missing comma is allowed only for the leftmost number and only when there is no
        // caption, because a text element needs a comma before its top.
        if (comma < 0 && (caption || i > 0)) return false;
        bool ok = false;
        out[i] = iniToDouble(comma < 0 ? rest : rest.mid(comma + 1), &ok);
        if (!ok || !std::isfinite(out[i])) return false;
        rest = comma < 0 ? QString() : rest.left(comma);
    }
    // Without a caption, leftover text means too many parts, e.g. "1,2,3" read as a box, and the
    // entry is refused.
    if (caption)
        *caption = rest;
    else if (!rest.isEmpty())
        return false;
    return true;
}

}  // namespace

QString printedId(const QString& id) {
    const QString t = id.trimmed().toUpper();
    const int dot = int(t.indexOf(u'.'));
    // Example: " ab12.7 " becomes "AB12".
    return dot < 0 ? t : t.left(dot);
}

QString designNumber(double v) {
    return db::jetNumberText(db::singleValue(v));
}

QString checkDesignName(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("Enter name for this label");
    // Example: " Pots" differs from its trimmed form, so it is refused.
    if (name != name.trimmed())
        return QStringLiteral("A label name may not begin or end with a blank.");
    if (name.size() > 50) return QStringLiteral("A label name may have at most 50 characters.");
    for (const QChar c : name)
        if (c == u'[' || c == u']' || c.category() == QChar::Other_Control)
            return QStringLiteral(
                "A label name may not contain \"[\", \"]\" or control characters.");
    return {};
}

QStringList designNames(const QString& iniFile) {
    return readList(iniFile, kNames);
}

QStringList sheetDesignNames(const QString& iniFile) {
    return readList(iniFile, kSheetNames);
}

bool readDesign(const QString& iniFile, const QString& name, LabelDesign* out) {
    IniVars vars;
    for (const KindKey& k : kKeys) vars.push_back({QString::fromLatin1(k.key), QString(), {}});
    vars.push_back({QStringLiteral("BarCode"), QString(), {}});
    vars.push_back({QStringLiteral("CenterBarCode"), QString(), {}});
    // When the read fails, the function returns false and *out is left untouched.
    if (!ReadINI(iniFile, section(name), vars)) return false;
    LabelDesign d;
    d.name = name;
    // `any` becomes true for any element entry or a non-empty BarCode value; a CenterBarCode value
    // on its own does not count.
    bool any = false;
    for (int i = 0; i < int(std::size(kKeys)); ++i) {
        for (const QString& v : SplitINIList(vars[i].value)) {
            any = true;
            Element e;
            e.kind = kKeys[i].kind;
            double n[3] = {0, 0, 0};
            bool ok = false;
            if (e.kind == ElementKind::Box) {
                ok = splitFromRight(v, 2, nullptr, n);
                e.top = n[0];
                e.left = n[1];
            } else if (e.kind == ElementKind::Line) {
                ok = splitFromRight(v, 3, nullptr, n);
                e.top = n[0];
                e.left = n[1];
                e.right = n[2];
            } else {
                ok = splitFromRight(v, 2, &e.text, n);
                e.top = n[0];
                e.left = n[1];
            }
            // Entries that fail to parse are dropped, and the rest of the design still loads.
            if (ok) d.elements << e;
        }
    }
    const QString bar = vars[int(std::size(kKeys))].value;
    d.barcode = iniTrue(bar);
    d.centerBarcode = iniTrue(vars[int(std::size(kKeys)) + 1].value);
    any = any || !bar.isEmpty();
    // `out` may be null, so the call can serve only to test whether the design has content.
    if (out) *out = d;
    return any;
}

bool writeDesign(const QString& iniFile, const LabelDesign& design) {
    // Removing the name before appending it moves an existing name to the end without duplicating
    // it.
    QStringList names = without(designNames(iniFile), design.name);
    names << design.name;
    QStringList sheet = without(sheetDesignNames(iniFile), design.name);
    sheet << design.name;
    // The sheet list is written first; if that fails, the main list is left unwritten.
    if (!writeList(iniFile, kSheetNames, sheet) || !writeList(iniFile, kNames, names)) return false;

    IniVars vars;
    for (const KindKey& k : kKeys) {
        IniPair p{QString::fromLatin1(k.key), QString(), {}};
        // Elements are written grouped by kind in kKeys order, keeping design order within a kind,
        // so reading the design back returns them regrouped the same way.
        for (const Element& e : design.elements) {
            if (e.kind != k.kind) continue;
            if (e.kind == ElementKind::Box)
                p.list << designNumber(e.top) + u',' + designNumber(e.left);
            else if (e.kind == ElementKind::Line)
                p.list << designNumber(e.top) + u',' + designNumber(e.left) + u',' +
                              designNumber(e.right);
            else
                p.list << e.text + u',' + designNumber(e.top) + u',' + designNumber(e.left);
        }
        vars.push_back(p);
    }
    vars.push_back({QStringLiteral("BarCode"), iniBool(design.barcode), {}});
    vars.push_back({QStringLiteral("CenterBarCode"), iniBool(design.centerBarcode), {}});
    return WriteINI(iniFile, section(design.name), vars);
}

bool deleteDesign(const QString& iniFile, const QString& name) {
    if (!writeList(iniFile, kNames, without(designNames(iniFile), name))) return false;
    if (!writeList(iniFile, kSheetNames, without(sheetDesignNames(iniFile), name))) return false;
    IniVars vars;
    for (const KindKey& k : kKeys) vars.push_back({QString::fromLatin1(k.key), QString(), {}});
    vars.push_back({QStringLiteral("BarCode"), QString(), {}});
    vars.push_back({QStringLiteral("CenterBarCode"), QString(), {}});
    // Every key of the section is written with an empty value and no list entries.
    return WriteINI(iniFile, section(name), vars);
}

}  // namespace qx::labels
