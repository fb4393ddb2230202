// SPDX-License-Identifier: GPL-3.0-or-later
// The manual pages name the options each tool's --help names, in both
// languages: an option added to a tool and forgotten in its page (or the
// other way round) is found here.

#include "tool_run.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Each option line of --help, as the set of its names ("-o", "--output").
std::vector<QSet<QString>> helpOptions(const char* tool) {
    const ToolRun r = RunTool(tool, ".", {"--help"});
    EXPECT_EQ(r.status, 0) << tool;
    static const QRegularExpression line(QStringLiteral("^ {2}(-[-A-Za-z]+(?:, -[-A-Za-z]+)*)"));
    std::vector<QSet<QString>> out;
    for (const QString& l : QString::fromStdString(r.out).split('\n'))
        if (const auto m = line.match(l); m.hasMatch()) {
            QSet<QString> names;
            for (const QString& n : m.captured(1).split(QStringLiteral(", ")))
                names.insert(n);
            out.push_back(names);
        }
    return out;
}

// The options a manual page's option list names: the heads of its .TP
// paragraphs under the options heading.
QSet<QString> pageOptions(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    static const QRegularExpression option(
        QStringLiteral("\\\\-(\\\\-[A-Za-z][-A-Za-z\\\\]*|[A-Za-z]\\b)"));
    QSet<QString> out;
    bool inOptions = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral(".SH")))
            inOptions = lines[i].contains(QStringLiteral("OPTIONS")) ||
                        lines[i].contains(QStringLiteral("ПАРАМЕТРЫ"));
        if (!inOptions || lines[i] != QStringLiteral(".TP") || i + 1 >= lines.size()) continue;
        auto it = option.globalMatch(lines[i + 1]);
        while (it.hasNext())
            out.insert(it.next().captured(0).replace(QStringLiteral("\\-"), QStringLiteral("-")));
    }
    return out;
}

} // namespace

TEST(ManualPages, NameTheOptionsOfTheirToolsHelp) {
    const struct {
        const char* tool;
        const char* page; // NAME.SECTION
    } cases[] = {
        {VIKTORIKS_CHECK, "viktoriks-check.1"},
        {VIKTORIKS_MAKE, "viktoriks-make.1"},
        {VIKTORIKS_PASSWD, "viktoriks-passwd.8"},
#ifdef VIKTORIKS_PREVIEW
        {VIKTORIKS_PREVIEW, "viktoriks-preview.1"},
#endif
    };
    for (const auto& c : cases) {
        const std::vector<QSet<QString>> help = helpOptions(c.tool);
        ASSERT_FALSE(help.empty()) << c.tool;
        QSet<QString> helpNames;
        for (const auto& names : help)
            helpNames.unite(names);
        for (const char* lang : {"en", "ru"}) {
            SCOPED_TRACE(std::string(lang) + "/" + c.page);
            const QSet<QString> page =
                pageOptions(QStringLiteral(MAN_DIR "/%1/%2").arg(lang, c.page));
            for (const auto& names : help)
                EXPECT_TRUE(names.intersects(page))
                    << "not in the page: " << QStringList(names.values()).join(' ').toStdString();
            for (const QString& name : page)
                EXPECT_TRUE(helpNames.contains(name)) << "not in --help: " << name.toStdString();
        }
    }
}
