// A whole call from the host's command line to its exit status: start-up in
// its fixed order, the refusals, then the main menu.
#pragma once
#include <string>
#include <vector>

#include "platform/files.h"

namespace valtren {

class DoorCall;
struct ConfigRecord;
struct DoorTexts;
struct HostImages;

// args are the door's own arguments (host directory, YES/NO), without the
// program name and the options main() has taken. Never returns: the call
// ends through end_call, which throws CallEnded.
[[noreturn]] void door_main(DoorCall& call, const std::vector<std::string>& args);

// door_main, with the CallEnded of its end_call caught; returns the exit
// status. What main() and in-process tests run.
int run_door(DoorCall& call, const std::vector<std::string>& args);

// Start-up steps, callable on their own.
void probe_shared_open(DoorTexts& texts);
// host_dir from the first argument: a separator ('\' or '/') is appended
// unless the text already ends in one.
std::string host_dir_from_argument(const std::string& argument);
void init_console(DoorCall& call, const std::string& second_argument);
// Opens VALTEXT (with the language extension when it is a safe name part
// and such a file exists), fills the prompt lines; false when none can be
// read.
bool load_prompt_text(DoorTexts& texts, const HostImages& host);
// The file it chooses and its text, or why it cannot be read (ENOENT when
// neither name is a file in the working directory).
struct PromptTextFile {
  std::string name;             // "VALTEXT" with or without the extension
  std::filesystem::path path;   // where it is (or would be)
  FileResult<std::string> text;
};
PromptTextFile read_prompt_text(const DoorTexts& texts, const HostImages& host);
// The prompt-text file name for a PCBOARD.SYS image: "VALTEXT" plus the
// language extension when it holds only letters, digits, '.', '-', '_'.
std::string prompt_text_name_with_extension(const HostImages& host);
int16_t event_minute_of(const HostImages& host);
// Fails when VALTREN.CFG cannot be opened or read, with the system's reason.
FileStatus read_config(const DoorTexts& texts, ConfigRecord& config);
uint16_t find_level_row(const ConfigRecord& config, const HostImages& host);

}  // namespace valtren
