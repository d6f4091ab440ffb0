/*
 * Turns a result code of the download library into the message the user reads. The lookup walks
 * one constant table whose first row doubles as the answer for codes it does not know, and one
 * code is answered with an empty text before the table is consulted. The functions only read
 * constant data, so they can be called in any order and from several threads.
 */
#include "CarryonErrors.h"

#include <iterator>

// A macro rather than a constant, because the text for -43 joins it to the string literals on
// either side of it at compile time, which a pointer variable could not do. Being a macro, it
// ignores the namespace below and is visible to the end of this source.
#define CARRYON_SUPPORT_SITE "www.veltrin.com/support"

namespace {

// A plain aggregate of a number and a pointer to a literal, so the whole table is constant data
// that exists before any code runs, and no row owns memory or needs freeing.
struct tagErrorText {
  // The library's negative result. The rows run from -1 to -46 with a gap at -39, and the code is
  // compared with each row instead of serving as an index, so the gap does no harm.
  int code;
  // Shown in a message box, where each \n starts a new line. Where a text names an error such as
  // C7, the number is the code without its minus sign, so the two must be changed together. The
  // dialog converts the text from UTF-8, so a character beyond ASCII would have to be stored in
  // that encoding.
  const char* text;
};

// The download library's result codes and what the user reads for each.
const tagErrorText kErrorTexts[] =
    {
        {-1, "Communication with the TX1400 failed. Please retry.\n(Error: C1, Unknown)"},  // 182
        {-2, "The  Veltrin Kelvora Plus Configuration File Downloader is corrupt."},        // 183
        {-3,
         "Veltrin Kelvora Plus Configuration File Downloader cannot find a compatible TX1400 "
         "connected.\nPlease check the connection."},  // 184
        {-4,
         "Veltrin Kelvora Plus Configuration File Downloader Internal Error: MSD not "
         "found.\nPlease check the troubleshooting section in the user guide.\n(Error: C4, MSD Not "
         "Found)"},  // 185
        {-5,
         "Veltrin Kelvora Plus Configuration File Downloader Internal Error: HID not "
         "found.\nPlease check the troubleshooting section in the user guide.\n(Error: C5, HID Not "
         "Found)"},  // 186
        {-6,
         "Veltrin Kelvora Plus Configuration File Downloader Internal Error: Volume not "
         "found.\nPlease check the troubleshooting section in the user guide.\n(Error: C6, Drive "
         "Letter)"},  // 187
        {-7,
         "Communication with the TX1400 failed during download. Please check the connection and "
         "retry.\n(Error: C7, Copy)"},  // 188
        {-8,
         "Veltrin Kelvora Plus Configuration File Downloader Internal Error: Incorrect file "
         "path.\n(Error: C8, File Path)"},  // 189
        {-9,
         "Communication with the TX1400 failed during download.\nPlease check the connection and "
         "retry.\n(Error: C9, Delete Failed)"},  // 190
        {-10,
         "Veltrin Kelvora Plus Configuration File Downloader Internal Error: File not "
         "found.\n(Error: C10, File Search)"},  // 191
        {
            -11,
            "Communication with the connected TX1400 timed out. Please retry.\n(Error: C11, "
            "Timeout)"},  // 192
        {-12,
         "Veltrin Kelvora Plus cannot find a compatible TX1400 connected.\nPlease check the "
         "connection.\n(Error: C12, HID Enumeration)"},  // 193
        {-13,
         "Veltrin Kelvora Plus Configuration File Downloader Internal Error: HID not "
         "accessible.\nIt is advised to restart your PC and try again.\n(Error: C13, HID "
         "Interface)"},  // 194
        {-14,
         "Veltrin Kelvora Plus Configuration File Downloader Internal Error: HID not "
         "accessible.\nIt is advised to restart your PC and try again.\n(Error: C14, HID "
         "Attributes)"},  // 195
        {-15,
         "Veltrin Kelvora Plus Configuration File Downloader Internal Error: HID not "
         "accessible.\nIt is advised to restart your PC and try again.\n(Error: C15, HID Open "
         "Failed)"},  // 196
        {
            -16,
            "Veltrin Kelvora Plus Configuration File Downloader Internal Error: HID not "
            "accessible.\nIt is advised to restart your PC and try again.\n(Error: C16, HID "
            "Writing)"},  // 197
        {
            -17,
            "Veltrin Kelvora Plus Configuration File Downloader Internal Error: HID not "
            "accessible.\nIt is advised to restart your PC and try again.\n(Error: C17, HID "
            "Reading)"},  // 198
        {-18,
         "Veltrin Kelvora Plus Configuration File Downloader is not able to communicate with the "
         "TX1400.\nPlease check your cable and the connection.\n If the problem persists, please "
         "reset the TX1400 and try again.\n(Error: C18, Bad Response)"},  // 199
        {-19,
         "Veltrin Kelvora Plus Configuration File Downloader Internal Error: File not "
         "found.\n(Error: C19, File Not Found)"},                                  // 200
        {-20, "The file to be downloaded exceeds the size limit of the TX1400."},  // 201
        {-21,
         "Veltrin Kelvora Plus Configuration File Downloader is not able to communicate with the "
         "TX1400.\nPlease reset the TX1400 and retry."},  // 202
        {-22,
         "Communication with the TX1400 failed. Please retry.\n(Error: C22, CRC Check)"},  // 203
        {-23,
         "Veltrin Kelvora Plus Configuration File Downloader is not able to communicate with the "
         "TX1400.\nPlease reinstall the firmware on the TX1400.\n(Error: C23, Product ID)"},  // 204
        {
            -24,
            "The battery level of the connected control panel\nis too low to perform the "
            "operation."},  // 205
        {-25,
         "The TX1400 is currently in the settings mode.\nPlease press Exit on the TX1400 and "
         "retry."},  // 206
        {-26,
         "There is currently another application communicating with the TX1400.\nPlease close all "
         "applications and try again.\n\nIf this problem persists, please restart your PC and try "
         "again."},  // 207
        {-27,
         "Veltrin Kelvora Plus Configuration File Downloader is not able to communicate with the "
         "TX1400. Please retry.\n(Error: C27, Incorrect Command)"},  // 208
        {-28,
         "Veltrin Kelvora Plus Configuration File Downloader is not able to communicate with the "
         "TX1400. Please retry.\n(Error: C28, Incorrect Parameters)"},  // 209
        {-29,
         "Veltrin Kelvora Plus Configuration File Downloader is not able to communicate with the "
         "TX1400.\n(Error: C29, Not Implemented)"},  // 210
        {-30,
         "Veltrin Kelvora Plus Configuration File Downloader is not able to communicate with the "
         "TX1400.\n(Error: C30, No session)"},  // 211
        {-31,
         "The IR Code is not recognized by the connected TX1400. Please check the IR Code and "
         "retry.\n(Error: C31, Invalid IR)"},  // 212
        {-32,
         "The IR Code duration is invalid for the connected TX1400. Please check the IR Code and "
         "retry.\n(Error: C32, Invalid IR Duration)"},  // 213
        {-33,
         "Veltrin Kelvora Plus Configuration File Downloader is not able to communicate with the "
         "TX1400.\n(Error: C33, Not Sending IR)"},                                         // 214
        {-34, "The TX1400 is currently busy executing a macro.\nPlease wait and retry."},  // 215
        {-35,
         "Communication with the TX1400 failed during download. Please check the connection and "
         "retry.\n(Error: C35, File Not Present)"},  // 216
        {-36,
         "Communication with the TX1400 failed. Please retry.\n(Error: C36, Invalid Date)"},  // 217
        {-37,
         "Communication with the TX1400 failed. Please retry.\n(Error: C37, Invalid Time)"},  // 218
        {-38,
         "Veltrin Kelvora Plus Configuration File Downloader is not able to communicate with the "
         "TX1400.\nPlease reset the TX1400 and retry.\n(Error: C38, No Data)"},  // 219
        {-40,
         "Veltrin Kelvora Plus Configuration File Downloader is not able to communicate with the "
         "TX1400.\n(Error: C40, Not Learning IR)"},  // 220
        {-41,
         "Veltrin Kelvora Plus Configuration File Downloader is not able to communicate with the "
         "TX1400.\n(Error: C41, Active Session)"},  // 221
        {-42,
         "The TX1400 is in an unknown state.\nPlease reboot the TX1400 and retry.\n(Error: C42 "
         "Closes Session)"},  // 222
        {-43,
         "Failed to learn the IR code.\nPlease try again or check the troubleshooting area "
         "on " CARRYON_SUPPORT_SITE ".\n(Error: C43, Learn Failed)"},  // 223
        {-44,
         "The TX1400 is in an unknown state.\nPlease reboot the TX1400 and retry.\n(Error: C44, "
         "Unable to Perform Learn)"},  // 224
        {-45,
         "The TX1400 is in an unknown state.\nPlease reboot the TX1400 and retry.\n(Error: C45, "
         "Unable to Send IR)"},  // 225
        {-46,
         "The TX1400 did not receive any Infrared signal. Please try again.\n(Error: C46, Learn IR "
         "Timeout)"},  // 226
};

}  // namespace

// Does not treat 0 as success: like any code without a row, 0 yields the general failure text, so
// the caller has to test for success first, as the dialog does for both the session and the
// download result. The text is returned as a string of its own, which the caller may keep or
// change.
std::string GetDownloadErrorText(int code) {
  // -39 has no text of its own: the box stays empty.
  if (code == -39) return {};
  // Starts with the first row's text, which stays when nothing matches: -50 gives the same message
  // as -1. The row for -1 must therefore stay at the top of the table; another row placed before
  // it would become the answer for all unknown codes.
  std::string text = kErrorTexts[0].text;
  // Runs through the whole table without stopping at a match. The codes are distinct, so at most
  // one row replaces the starting text; if a code were entered twice, the later row would win. For
  // -7 the loop passes six rows, takes the seventh text and finds no other match in the rest.
  for (const tagErrorText& entry : kErrorTexts) {
    if (entry.code == code) text = entry.text;
  }
  return text;
}

// The number of rows, taken from the array's type, so it follows when a row is added or removed.
// It is 45 at present although the codes reach -46, because -39 has no row; it is therefore not a
// limit for valid codes.
std::size_t GetDownloadErrorTextCount() { return std::size(kErrorTexts); }
