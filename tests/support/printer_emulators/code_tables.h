#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "escpos/printer_profile.h"

// The printers' own table numberings, from the vendors' tables in our printer
// facts, and the code pages decoded by glibc's iconv: nothing here comes from
// the encoder's tables, so a job read back through them checks the encoder.
namespace vellora::testing {

// Table number n selects the code page iconv knows by this name.
struct TableNumber {
    int number;
    const char* iconv_name;
};
// The first entry is the page in force after power-on and after ESC @.
using TableNumbering = std::span<const TableNumber>;

// Epson's ESC t plan (TM-T20II/III, TM-T88V, TM-T70II, TM-m30III; the older
// models have a part of it). 1-5 are Epson's Katakana and the PC860/863/865
// pages (Katakana has no iconv name and is left out).
inline constexpr TableNumber EPSON_NUMBERING[] = {
    {0, "IBM437"},  {2, "IBM850"},      {3, "IBM860"},       {4, "IBM863"},  {5, "IBM865"},  {13, "IBM857"},
    {14, "CP737"},  {16, "CP1252"},     {17, "IBM866"},      {18, "IBM852"}, {19, "IBM858"}, {36, "IBM862"},
    {37, "IBM864"}, {39, "ISO-8859-2"}, {40, "ISO-8859-15"}, {45, "CP1250"}, {46, "CP1251"}, {47, "CP1253"},
    {48, "CP1254"}, {49, "CP1255"},     {50, "CP1256"},      {51, "CP1257"}, {52, "CP1258"},
};

// Star's ESC GS t numbers (Line Mode and StarPRNT). 0 is set by a memory
// switch and left out; 1 (PC437) is taken as the page after ESC @.
inline constexpr TableNumber STAR_NUMBERING[] = {
    {1, "IBM437"},  {3, "IBM437"},  {4, "IBM858"},  {5, "IBM852"},  {6, "IBM860"},  {7, "IBM861"},  {8, "IBM863"},
    {9, "IBM865"},  {10, "IBM866"}, {11, "IBM855"}, {12, "IBM857"}, {13, "IBM862"}, {14, "IBM864"}, {15, "CP737"},
    {16, "IBM851"}, {17, "IBM869"}, {21, "CP874"},  {32, "CP1252"}, {33, "CP1250"}, {34, "CP1251"},
};

// Bixolon SRP-500 (its manual): above 19 it leaves Epson's plan.
inline constexpr TableNumber BIXOLON_SRP500_NUMBERING[] = {
    {0, "IBM437"},  {2, "IBM850"},  {3, "IBM860"},  {4, "IBM863"},  {5, "IBM865"},  {16, "CP1252"},
    {17, "IBM866"}, {18, "IBM852"}, {19, "IBM858"}, {21, "IBM862"}, {22, "IBM864"}, {23, "CP874"},
};

// Bixolon SRP-S300 (printer database).
inline constexpr TableNumber BIXOLON_SRP_S300_NUMBERING[] = {
    {0, "IBM437"},      {2, "IBM850"},       {16, "CP1252"}, {17, "IBM866"}, {18, "IBM852"}, {19, "IBM858"},
    {33, "IBM775"},     {34, "IBM855"},      {35, "IBM861"}, {36, "IBM862"}, {37, "IBM864"}, {38, "IBM869"},
    {39, "ISO-8859-2"}, {40, "ISO-8859-15"}, {47, "CP1253"}, {49, "CP1255"}, {50, "CP1256"},
};

// Citizen CT-S651 (printer database).
inline constexpr TableNumber CITIZEN_CT_S651_NUMBERING[] = {
    {0, "IBM437"}, {2, "IBM850"}, {3, "IBM860"},  {4, "IBM863"},  {5, "IBM865"},  {6, "IBM852"},  {7, "IBM866"},
    {8, "IBM857"}, {9, "CP1252"}, {16, "CP1252"}, {17, "IBM866"}, {18, "IBM852"}, {19, "IBM858"}, {40, "IBM864"},
};

// The "POS-5890" clone family (Zjiang POS-58 type, Netum, PBM; printer
// database): a first block like Epson's, a second one like Star's plus 50.
inline constexpr TableNumber POS_5890_NUMBERING[] = {
    {0, "IBM437"},  {2, "IBM850"},  {16, "CP1252"}, {17, "IBM866"}, {18, "IBM852"}, {19, "IBM858"},
    {25, "CP1257"}, {28, "IBM864"}, {32, "CP1255"}, {53, "IBM858"}, {54, "IBM852"}, {59, "IBM866"},
    {61, "IBM857"}, {62, "IBM862"}, {63, "IBM864"}, {64, "CP737"},  {71, "CP1252"}, {72, "CP1250"},
    {73, "CP1251"}, {90, "CP1253"}, {91, "CP1254"}, {92, "CP1256"}, {94, "CP1258"}, {95, "IBM775"},
};

// Zjiang ZJ-5870 (printer database): 0-5 as Epson's, 16-18, nothing more.
inline constexpr TableNumber ZJ_5870_NUMBERING[] = {
    {0, "IBM437"}, {2, "IBM850"},  {3, "IBM860"},  {4, "IBM863"},
    {5, "IBM865"}, {16, "CP1252"}, {17, "IBM866"}, {18, "IBM852"},
};

// The few clones that put PC858 at 14, as today's job frame assumes; 0 and 2
// as that frame's cp437 and cp850 commands assume them.
inline constexpr TableNumber PC858_AT_14_NUMBERING[] = {{0, "IBM437"}, {2, "IBM850"}, {14, "IBM858"}};

// The iconv name of a profile's code page.
const char* iconv_name(CodePage page);

// One byte of a single-byte code page as UTF-8; nothing when the page has
// no character there. Tables are built once per page and kept.
std::optional<std::string> decode_byte(const char* iconv_name, unsigned char byte);

// A two-byte character (GB18030 for the clones' Chinese mode) as UTF-8.
std::optional<std::string> decode_bytes(const char* iconv_name, std::string_view bytes);

// UTF-8 text in a code page's bytes, to write jobs by hand; nothing when the
// page lacks a character of it.
std::optional<std::string> encode_text(const char* iconv_name, std::string_view utf8);

// The page number n selects, or nullptr when the numbering has no n.
const char* page_of(TableNumbering numbering, int number);

}  // namespace vellora::testing
