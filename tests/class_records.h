// SPDX-License-Identifier: GPL-3.0-or-later
// A class's results made up for tests and benchmarks: pupils with Russian
// names at their machines, each with one run of a twelve-question quiz,
// answers drawn from a seeded generator (so every run of a test sees the
// same class), written as the journal writes them.
#pragma once

#include "quiz/flow.h"
#include "quiz/journal.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

inline const std::vector<std::string>& ClassQuestions() {
    static const std::vector<std::string> texts = {"Сколько будет 7 × 8?",
                                                   "Столица Франции?",
                                                   "Сколько сторон у шестиугольника?",
                                                   "Кто написал «Евгения Онегина»?",
                                                   "Самая длинная река Европы?",
                                                   "Чему равен корень из 81?",
                                                   "Какой газ нужен для дыхания?",
                                                   "Сколько дней в високосном году?",
                                                   "Какая планета ближе всех к Солнцу?",
                                                   "Сколько градусов в прямом угле?",
                                                   "В каком году основан Санкт-Петербург?",
                                                   "Как называется наш спутник?"};
    return texts;
}

// Pupil i of n (0-based) at machine "pc-NN"; the first records of a class
// start on 2026-12-14, the rest on 2026-12-15, all at the lesson's hour.
inline JournalRecord ClassRecord(int i, std::mt19937& random, const std::string& quiz = "geo") {
    static const char* first[] = {"Анна",   "Борис",  "Вера",  "Глеб",  "Дарья",
                                  "Егор",   "Жанна",  "Захар", "Ирина", "Кирилл",
                                  "Лариса", "Максим", "Нина",  "Олег",  "Полина"};
    static const char* last[] = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов",
                                 "Попов",  "Волков", "Морозов", "Зайцев",   "Соколов"};
    JournalRecord r;
    r.Finished = true;
    const bool female = (i % 15) % 2 == 0;
    r.FullName = std::string(last[i % 10]) + (female ? "а " : " ") + first[i % 15];
    r.Login = "pupil" + std::to_string(i + 1);
    r.Host = "pc-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
    const std::string day = i < 3 ? "2026-12-14" : "2026-12-15";
    const int minute = 10 + i % 7;
    r.StartedUtc = day + "T07:" + std::to_string(minute) + ":00Z";
    r.StartedLocal = day + "T10:" + std::to_string(minute) + ":00+03:00";
    r.FinishedUtc = day + "T07:" + std::to_string(minute + 9) + ":30Z";
    r.FinishedLocal = day + "T10:" + std::to_string(minute + 9) + ":30+03:00";
    r.Folder = "/srv/quizzes/" + quiz;
    r.Quiz = quiz;
    r.BankSha256 = std::string(64, quiz == "geo" ? 'a' : 'b');
    r.QuestionCount = static_cast<int>(ClassQuestions().size());
    // Question k is answered right with a chance falling from 95 % to 30 %.
    for (int k = 1; k <= r.QuestionCount; ++k) {
        JournalAnswer a;
        a.Question = k;
        a.Text = ClassQuestions()[k - 1];
        a.Position = static_cast<int>(random() % 4) + 1;
        a.Right = static_cast<int>(random() % 100) < 95 - (k - 1) * 6;
        a.Answer = a.Right ? 1 : static_cast<int>(random() % 3) + 2;
        a.Seconds = static_cast<double>(random() % 600) / 10 + 5;
        r.RightCount += a.Right ? 1 : 0;
        r.ClockSeconds += static_cast<int>(a.Seconds);
        r.Answers.push_back(a);
    }
    r.Percent = Percentage(r.RightCount, r.QuestionCount);
    r.Grade = GradeNumber(r.Percent);
    return r;
}
