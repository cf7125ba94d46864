// The Transform menu's character conversions on the focused view, and the token count and dump of the current one.
#include "MainWindow.h"

#include "CharConverter.h"
#include "EditView.h"
#include "ViewCommandSlot.h"

// These slots hand each Transform menu entry to a view method. Most pass a CharConverter function
// to convertChars. The two Han/Zen pairs share hanToZen and zenToHan and differ only in the bool:
// false for the kana entries, true for the whole-character entries. The first group is declared
// with FOCUSED_VIEW_COMMAND; the token count and dump at the end use CURRENT_VIEW_COMMAND.
FOCUSED_VIEW_COMMAND(on_action_to_lt_gt_triggered, charToLtGt())
FOCUSED_VIEW_COMMAND(on_action_lt_gt_to_triggered, ltGtToChar())
FOCUSED_VIEW_COMMAND(on_action_TabToSpace_triggered, tabToSpace())
FOCUSED_VIEW_COMMAND(on_action_ToUpperCase_triggered, convertChars(CharConverter::toUpper))
FOCUSED_VIEW_COMMAND(on_action_ToLowerCase_triggered, convertChars(CharConverter::toLower))
FOCUSED_VIEW_COMMAND(on_action_HiraganaToKatakana_triggered, convertChars(CharConverter::hiraganaToKatakana))
FOCUSED_VIEW_COMMAND(on_action_KatakanaToHiragana_triggered, convertChars(CharConverter::katakanaToHiragana))
FOCUSED_VIEW_COMMAND(on_action_HanKanaToZenKana_triggered, hanToZen(false))
FOCUSED_VIEW_COMMAND(on_action_ZenKanaToHanKana_triggered, zenToHan(false))
FOCUSED_VIEW_COMMAND(on_action_HanNumberToZenNumber_triggered, convertChars(CharConverter::hanNumberToZen))
FOCUSED_VIEW_COMMAND(on_action_ZenNumberToHanNumber_triggered, convertChars(CharConverter::zenNumberToHan))
FOCUSED_VIEW_COMMAND(on_action_HanAlnumToZenAlnum_triggered, convertChars(CharConverter::hanAlnumToZen))
FOCUSED_VIEW_COMMAND(on_action_ZenAlnumToHanAlnum_triggered, convertChars(CharConverter::zenAlnumToHan))
FOCUSED_VIEW_COMMAND(on_action_HanCharToZenChar_triggered, hanToZen(true))
FOCUSED_VIEW_COMMAND(on_action_ZenCharToHanChar_triggered, zenToHan(true))

CURRENT_VIEW_COMMAND(on_action_CountTokenNumber_triggered, countTokenNumber())
CURRENT_VIEW_COMMAND(on_action_Dump_triggered, dump())
