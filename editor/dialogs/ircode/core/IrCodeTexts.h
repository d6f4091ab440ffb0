// The texts the IR code dialogs show, by the ids the dialogs use them under.
#pragma once

namespace ircode {

// Gathers the fixed strings that the dialog logic shows, together with the model name that the
// learn, send and stop calls pass to the communicator. That name is an argument and not a shown
// text, so changing it changes what those calls ask for.
inline constexpr const char* IR_DEVICE_MODEL = "TX1400";

// Stands in when a failed learn leaves a blank error text.
inline constexpr const char* TXT_LEARN_FAILED = "Learning the IR code failed.";        // 32847
inline constexpr const char* TXT_INVALID_CODE = "The IR code is not valid.";           // 32854
// Given to a learned code only when the name edit is blank.
inline constexpr const char* TXT_LEARNT_NAME = "Learned IR Code";                      // 32975
inline constexpr const char* TXT_LEARNT = "The IR code was learned.";                  // 33029
inline constexpr const char* TXT_STOPPED = "Sending stopped.";                         // 33031
inline constexpr const char* TXT_SENDING = "Sending the IR code...";                   // 33049
inline constexpr const char* TXT_BOX_SEND = "Sending the IR code. Please wait.";       // 33160
// Spells out the same model name as IR_DEVICE_MODEL, so the two must change together.
inline constexpr const char* TXT_BOX_LEARN =
    "Point the original remote control at the TX1400 and press the key to learn.";    // 33161
inline constexpr const char* TXT_BOX_LEARN_CAPTION = "Learning IR Code";               // 33162
inline constexpr const char* TXT_BOX_SEND_CAPTION = "Sending IR Code";                 // 33163
inline constexpr const char* TXT_LEARN_CANCELLED = "Learning was cancelled.";
inline constexpr const char* TXT_LEARN_TIMED_OUT = "No IR code was received in time.";
inline constexpr const char* TXT_DATABASE_CODE = "Database Code";
// The numbers repeat IR_MAX_CODE_WORDS, 4 + 512, and must follow it.
inline constexpr const char* TXT_CODE_TOO_LONG =
    "The IR code is too long: a code holds at most 512 data words after its four header words.";
inline constexpr const char* TXT_SELECT_BRAND = "Select Brand";
inline constexpr const char* TXT_SELECT_DEVICE = "Select Device";
inline constexpr const char* TXT_SELECT_MODEL = "Select Model";
// Takes the place of the brand prompt as entry 0 while the database is not ready.
inline constexpr const char* TXT_LOADING = "Loading the database...";
inline constexpr const char* TXT_NONE = "None";
inline constexpr const char* TXT_SELECT_ONE = "Select One";

}  // namespace ircode
