// What the program prints after the log when it ends.
#pragma once

inline constexpr int QUOTATIONS = 17;
extern const char* const quotationTable[QUOTATIONS];

// 0 to 16, four of the 68 residues each.
int QuotationIndex(int r);

// The version line, the slogans, a quotation drawn from the generator and the closing line.
void PrintExitText();
