#include "window_fixture.h"

TEST_F(WindowTest, StartUpPutsQuestionOneOnTheWindow) {
    StartProgram();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(U(Form1->Label2->Caption()), "Вопрос 1 из 4");
    EXPECT_EQ(U(Form1->Label7->Caption()), "Какого цвета снег?");
    EXPECT_EQ(Form1->FormStyle(), vcl::fsStayOnTop);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(TestFile.IsOpen());
    clock.Advance(5000);
    EXPECT_EQ(ClockText(), "00:05");
}

TEST_F(WindowTest, WholeQuizByClicks) {
    StartProgram();
    Answer(true);
    EXPECT_TRUE(Form1->Image7->Visible());
    Answer(false);
    EXPECT_TRUE(Form1->Image8->Visible());
    Answer(true);
    Answer(true);
    EXPECT_TRUE(TestFinished);
    EXPECT_EQ(U(Form1->Label9->Caption()), "75 %");
    EXPECT_EQ(U(Form1->Label10->Caption()), "\"4\" - хорошо");
    EXPECT_EQ(U(Form1->Label2->Caption()), "Тест закончен");
    EXPECT_TRUE(errors.empty());
}

TEST_F(WindowTest, ExitWithPassword) {
    StartProgram();
    Click(Form1->SpeedButton3);
    ASSERT_TRUE(Form2->Visible());
    EXPECT_FALSE(Form1->Enabled());
    Type(Form2->MaskEdit1, "9264");
    Key(Form2->MaskEdit1, Qt::Key_Return);
    EXPECT_TRUE(vcl::Application->Terminated());
}
