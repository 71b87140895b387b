// Check characters of identity numbers printed on the cards of Taiwan and Thailand, as plain functions over the
// number's text (first candidates of the recognised characters, without separators), for the field checkers.
//
// Taiwan identity card: a letter for the place of first registration, the sex digit (1 men, 2 women), seven digits
// and a check digit. The letter counts as its two-digit code (A 10 ... H 17, J 18 ... N 22, P 23 ... V 29, then
// X 30, Y 31, W 32, Z 33, I 34, O 35); with weights 1 and 9 on the code's digits, 8 down to 1 on the next eight
// digits and 1 on the check digit, the sum is a multiple of 10.
//
// Thai identity card: 13 digits, the first the person's category (1 to 8), the last a check digit: with weights 13
// down to 2 on the first twelve, the check digit is (11 - sum mod 11) mod 10.
#pragma once

#include <optional>
#include <string_view>

// True when the number is a letter, 1 or 2, and eight digits whose last is the check digit.
bool IsValidTaiwanIdNumber(std::wstring_view number);
// The check digit that completes the first nine characters (a letter, 1 or 2, seven digits); none when they are not
// of that form.
std::optional<wchar_t> TaiwanIdCheckDigit(std::wstring_view firstNine);

// True when the number is 13 digits, the first from 1 to 8, and its last is the check digit.
bool IsValidThaiIdNumber(std::wstring_view number);
// The check digit that completes the first twelve digits (the first from 1 to 8); none when they are not of that
// form.
std::optional<wchar_t> ThaiIdCheckDigit(std::wstring_view firstTwelve);
