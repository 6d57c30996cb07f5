#include "textio/tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "textio/run_error.h"

namespace terraquake::textio {

int openToolInput(const std::string& name) {
  const platform::OpenResult opened = platform::openFile(name, platform::OpenMode::ReadExisting);
  if (opened.fd < 0) throw Refusal("cannot open " + name + ": " + opened.reason);
  return opened.fd;
}

void writeToolOutput(const std::string& name, const std::string& text) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) throw Refusal("cannot create " + name + ": " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) throw Refusal("cannot write " + name);
}

int runTool(int argc, char** argv, int (*tool)(int argc, char** argv)) {
  try {
    return tool(argc, argv);
  } catch (const RunError& error) {
    writeToStandardError(error.reportLine());
  } catch (const Refusal& refusal) {
    writeToStandardError(refusal.reportLine());
  }
  return 1;
}

void warn(std::string_view message) {
  std::fprintf(stderr, "terraquake: warning: %.*s\n", static_cast<int>(message.size()),
               message.data());
}

void printWarnings(std::string_view warnings) {
  while (!warnings.empty()) {
    const std::size_t end = warnings.find('\n');
    warn(warnings.substr(0, end));
    warnings.remove_prefix(end == std::string_view::npos ? warnings.size() : end + 1);
  }
}

}  // namespace terraquake::textio
