#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A pupil's whole quiz with real mouse clicks: the pressed and released looks
# of the tiles, the green or red mark right after each click and gone soon
# after, the clock in the caption, and the result screen in the colour of the
# grade.
#   answers.sh PROGRAM DEMO_DIR
source "$(dirname "$0")/lib.sh"

x11_setup "$1"
quiz_folder "$2"
start_wm openbox
# The right answer is the only long one, so it can be found on the screen.
write_bank "$QUIZ/Tests.dat" <<'EOF'
4
Сколько будет 2+2?
2
Четыре, и это верный ответ на вопрос
Пять

Какого цвета снег?
3
Белого, и это верный ответ на вопрос
Чёрного
Зелёного

Сколько дней в неделе?
4
Семь, и это верный ответ на вопрос
Пять
Шесть
Восемь

Сколько ног у кошки?
2
Четыре, и это верный ответ на вопрос
Три

EOF
start_program
wait_for 10 on_top "$MAIN" || fail "the main window is not on top"

PRESSED=(- Aa.jpg ba.jpg Ca.jpg Da.jpg)
RELEASED=(- Ap.jpg bp.jpg Cp.jpg Dp.jpg)
GREEN="4 252 5" RED="248 2 2"

# right_position FILE COUNT: the position whose answer text is the long one.
right_position() {
    local k found=0
    for ((k = 1; k <= $2; k++)); do
        if covers_background "$1" $((LABEL_X + 130)) $((LABEL_Y[k] + 2)) 150 20 30; then
            [ "$found" -eq 0 ] || fail "two long answers on the screen"
            found=$k
        fi
    done
    [ "$found" -gt 0 ] || fail "no right answer found on the screen"
    echo "$found"
}

mark_is() {
    shot "$MAIN" "$TMP/mark.png" || return 1
    case $1 in
        green) colour_near "$(pixel "$TMP/mark.png" "${GREEN_MARK[@]}")" "$GREEN" 60 &&
            shows_background "$TMP/mark.png" 347 8 58 23 ;;
        red) colour_near "$(pixel "$TMP/mark.png" "${RED_MARK[@]}")" "$RED" 60 &&
            shows_background "$TMP/mark.png" 97 8 58 23 ;;
        none) shows_background "$TMP/mark.png" 97 8 58 23 && shows_background "$TMP/mark.png" 347 8 58 23 ;;
    esac
}

question_shown() { shot "$MAIN" "$TMP/q.png" && tile_visible "$TMP/q.png" 1; }
tile_look() { shot "$MAIN" "$TMP/tile.png" && tile_shows "$TMP/tile.png" "$1" "$2"; }
tiles_hidden() {
    shot "$MAIN" "$TMP/end.png" || return 1
    local k
    for k in 1 2 3 4; do tile_hidden "$TMP/end.png" "$k" || return 1; done
}

# answer QUESTION COUNT right|wrong NEXT_COUNT: clicks an answer of the
# question on the screen and checks what the pupil sees; NEXT_COUNT is the
# number of answers of the next question, 0 after the last one.
answer() {
    local question=$1 count=$2 want=$3 next=$4 right position k
    wait_for 10 question_shown || fail "question $question not on the screen"
    for ((k = 1; k <= 4; k++)); do
        if [ "$k" -le "$count" ]; then
            tile_visible "$TMP/q.png" "$k" || problem "question $question: tile $k not shown"
        else
            tile_hidden "$TMP/q.png" "$k" || problem "question $question with $count answers shows tile $k"
            shows_background "$TMP/q.png" "$LABEL_X" "${LABEL_Y[k]}" 390 40 ||
                problem "question $question with $count answers shows answer text $k"
        fi
    done
    right=$(right_position "$TMP/q.png" "$count")
    if [ "$want" = right ]; then position=$right; else position=$((right % count + 1)); fi
    step "question $question: the right answer is at $right, clicking $position ($want)"

    mouse_at "$MAIN" $((TILE_X + 25)) $((TILE_Y[position] + 25)) mousedown 1
    wait_for 5 tile_look "$position" "${PRESSED[position]}" || problem "question $question: no pressed look on tile $position"
    xdotool mouseup 1
    local mark=green
    [ "$want" = right ] || mark=red
    wait_for 2 mark_is "$mark" || fail "question $question: no $mark mark right after the click"
    # The mark's 700 ms are the clock tests' to measure; here it must go.
    local clicked
    clicked=$(now_us)
    wait_for 5 mark_is none ||
        problem "question $question: the $mark mark is still shown $((($(now_us) - clicked) / 1000)) ms after it was seen"
    if [ "$next" -eq 0 ]; then
        wait_for 5 tiles_hidden || problem "the tiles are still shown after the last answer"
    elif [ "$position" -le "$next" ]; then
        wait_for 5 tile_look "$position" "${RELEASED[position]}" || problem "question $question: no released look on tile $position"
    fi
}

step "the clock runs"
wait_for 10 clock_reached "$MAIN" 2 || fail "caption '$(caption "$MAIN")', expected the title, 101 blanks and 00:02 or later"

answer 1 2 right 3
answer 2 3 right 4
answer 3 4 wrong 2
answer 4 2 right 0

step "the result screen: 3 of 4 right, 75 %, grade 4 in blue"
shot "$MAIN" "$TMP/result.png" || fail "no screenshot"
import -window "$MAIN" "png:$TMP/result-window.png" && keep_shot "$TMP/result-window.png" result.png
blue=$(count_colour "$TMP/result.png" 98 153 80 45 '#0000FF')
[ "$blue" -ge 40 ] || problem "the percentage is not blue ($blue blue pixels)"
for colour in '#FF0000' '#008000'; do
    n=$(count_colour "$TMP/result.png" 98 153 80 45 "$colour")
    [ "$n" -le 2 ] || problem "the percentage has $n pixels of $colour"
done
blue=$(count_colour "$TMP/result.png" 194 161 150 26 '#0000FF')
[ "$blue" -ge 40 ] || problem "the grade is not blue ($blue blue pixels)"
black=$(count_colour "$TMP/result.png" 187 84 183 24 '#000000')
[ "$black" -ge 40 ] || problem "no result heading ($black black pixels)"
shows_background "$TMP/result.png" 17 40 460 40 || problem "the question text is still shown"
for position in 1 2 3 4; do
    shows_background "$TMP/result.png" 350 $((LABEL_Y[position] + 2)) 120 30 ||
        problem "answer text $position is still shown"
done

step "the clock stands still"
final=$(caption "$MAIN")
[[ $final =~ ^"$TITLE_TEXT"00:([0-9][0-9])$ ]] || fail "caption '$final' is no clock"
[ "${BASH_REMATCH[1]#0}" -ge 2 ] || problem "the clock went back: '$final'"
holds_for 2.5 caption_is "$MAIN" "$final" || problem "the clock went on after the end: '$(caption "$MAIN")'"

step "clicks on the tiles' places answer nothing"
mouse_at "$MAIN" $((TILE_X + 25)) $((TILE_Y[1] + 25)) click 1
holds_for 1 mark_is none || problem "a click after the end showed a mark"
process_running "$PROGRAM_PID" || fail "the program ended"
finish
