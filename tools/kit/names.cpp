// SPDX-License-Identifier: GPL-3.0-or-later
#include "names.h"

#include "cli.h"

#include <QDir>
#include <QStringList>

namespace kit {

// Finds entries of a quiz folder whose names differ from each other only in letter case.
// CheckNames lists the folder once and compares each name from QuizFileNames with that list,
// ignoring case. Two or more matches make a problem, and whether the exact name is among them
// decides how grave it is and what the hint advises.
const std::vector<const char*>& QuizFileNames() {
    static const std::vector<const char*> names = {"Tests.dat", "12.jpg", "Backgrnd.jpg", "Aa.jpg",
                                                   "Ap.jpg",    "ba.jpg", "bp.jpg",       "Ca.jpg",
                                                   "Cp.jpg",    "Da.jpg", "Dp.jpg"};
    return names;
}

std::vector<Problem> CheckNames(const QString& folder) {
    std::vector<Problem> out;
    // Folders and hidden entries count, since they take up a name too. A folder that does not
    // exist gives an empty list and so no problems.
    const QStringList entries = QDir(folder).entryList(
        QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const char* name : QuizFileNames()) {
        const QString exact = QString::fromLatin1(name);
        QStringList same;
        for (const QString& e : entries)
            if (e.compare(exact, Qt::CaseInsensitive) == 0) same << e;
        // Compared by case: with "ba.jpg" and "BA.jpg" it is true, with "Ba.jpg" and "BA.jpg"
        // false.
        const bool found = same.contains(exact);
        // One file in another letter case is found as the program finds it.
        if (same.size() < 2) continue;
        QStringList quoted;
        for (const QString& s : same)
            quoted << u8("«%1»").arg(s);
        Problem p;
        p.kind = "letter-case";
        // With the exact name there the program still opens its file; without it, it takes none.
        p.severity = found ? Severity::Fault : Severity::Error;
        p.message = u8("В папке %1 с одним именем, которое различается только большими и малыми "
                       "буквами: %2. Программа ищет «%3»%4; при копировании папки на Windows "
                       "эти файлы затрут друг друга.")
                        .arg(Plural(same.size(), "файл", "файла", "файлов"), quoted.join(u8(", ")),
                             exact, found ? QString() : u8(" и не возьмёт ни одного из них"));
        // Used only in the hint for a found name, which tells what to keep and what to remove.
        QStringList others = quoted;
        others.removeAll(u8("«%1»").arg(exact));
        p.hint = found ? u8("Оставьте «%1», а %2 удалите или переименуйте.")
                             .arg(exact, others.join(u8(", ")))
                       : u8("Оставьте один из них и переименуйте его в «%1», остальные "
                            "удалите.")
                             .arg(exact);
        out.push_back(p);
    }
    return out;
}

} // namespace kit
