// Pure rules of the PC identifier: the adapter hash, the data-file text and the GUID form.
// Any thread.
#pragma once
#include <string>
#include <vector>

#include "report/pcid_sources.h"

namespace report {

// Non-zero addresses as 12 upper-case hex digits, sorted, joined with "|", MD5 in lower case; with two
// or more addresses prefixed by the count in lower-case hex and "-". Empty when no address is usable.
std::string pcidFromAdapters(const std::vector<AdapterAddress>& adapters);

// The data file's bytes read as UTF-16 (byte count halved, trailing NULs removed) and converted to the
// ANSI code page; empty unless more than 30 bytes were read and the text holds only what an identifier
// is made of (hexadecimal digits, "-" and "_": the adapter hash, its count prefix, a GUID).
std::string pcidFromDataFile(const std::string& bytes);

// Whether `text` holds only hexadecimal digits, "-" and "_".
bool isIdentifierText(const std::wstring& text);

// The registry text is taken when it is longer than 10 characters.
bool acceptRegistryPcid(const std::wstring& value);

// GUID text "%08X_%04X_%04x_%02X%02X_%02X%02X%02X%02X%02X%02X" from its 16 bytes' fields.
std::string formatGuid(unsigned long data1, unsigned short data2, unsigned short data3, const unsigned char data4[8]);

}  // namespace report
