// SPDX-License-Identifier: GPL-3.0-or-later
#include "slips.h"

#include "cli.h"

namespace kit {

// Words the advice for two slips in a typed question bank and returns it as text, printing
// nothing. Quoted lines are cut to 40 characters, enough to find them. The answer-count hint picks
// one of three wordings from the counts and extraLine, and expects stated and found to differ.
QString MissingBlankLineHint(long line, int previous, const QString& nextText) {
    return u8("Перед строкой %1 нет пустой строки: после последнего ответа вопроса %2 должна "
              "стоять пустая строка, а за ней уже следующий вопрос «%3». Вставьте пустую строку "
              "перед строкой %1.")
        .arg(line)
        .arg(previous)
        .arg(nextText.left(40));
}

QString AnswerCountHint(int question, long stated, long found, long countLine, long extraLine,
                        const QString& extraText) {
    // Plural joins the number with the matching Russian word form.
    const QString answers = Plural(stated, "ответ", "ответа", "ответов");
    if (found > stated)
        return u8("У вопроса %1 указано %2, а строк ответов больше: строка %3 («%4») — лишний "
                  "ответ. Исправьте число ответов в строке %5 или уберите лишнюю строку.")
            .arg(question)
            .arg(answers)
            .arg(extraLine)
            .arg(extraText.left(40))
            .arg(countLine);
    // Tested only after the case of too many answers; here 0 means that no empty line was read as
    // an answer, so there is no line to name.
    if (extraLine == 0)
        return u8("У вопроса %1 указано %2, а строк ответов %3. Исправьте число ответов в "
                  "строке %4 или допишите ответ.")
            .arg(question)
            .arg(answers)
            .arg(found)
            .arg(countLine);
    return u8("У вопроса %1 указано %2, а строк ответов меньше: пустая строка %3 прочитана как "
              "ответ. Исправьте число ответов в строке %4 или допишите ответ.")
        .arg(question)
        .arg(answers)
        .arg(extraLine)
        .arg(countLine);
}

} // namespace kit
