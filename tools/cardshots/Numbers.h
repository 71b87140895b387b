// The check characters of the numbers the documents print: the vehicle identification number (ISO 3779 with the
// North American check digit that the country's standard takes over), the Hong Kong identity number, the Taiwan
// identity number and the Thai citizen number.
#pragma once

#include <string>

namespace cardshots {

// The ninth character of a VIN from all 17 (the ninth itself ignored): '0'-'9' or 'X'; 0 when a character is not
// one a VIN may hold (I, O and Q never are).
char VinCheckChar(const std::string& vin);
// The tenth character of a VIN for a model year 2001-2030 (1-9 up to 2009, then A-Y without I, O, Q, U, Z); 0
// outside.
char VinYearChar(int year);

// The check character of a Hong Kong identity number: one or two capitals and six digits in, '0'-'9' or 'A' out;
// 0 when the input is not of that form.
char HongKongCheckChar(const std::string& prefixAndDigits);

// The last digit of a Taiwan identity number from its letter and first eight digits; 0 when the input is not of
// that form.
char TaiwanCheckChar(const std::string& letterAndEight);

// The thirteenth digit of a Thai citizen number from its first twelve; 0 when the input is not twelve digits.
char ThaiCheckChar(const std::string& first12);

} // namespace cardshots
