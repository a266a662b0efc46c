// os2-launch: starts the program of a Workplace Shell program object from a
// Linux desktop. The object's .desktop file passes the drive mapping that was
// in force when the object was made, the startup directory, the program and
// its parameters; the program's OS/2 paths are translated through it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "launch_plan.h"
#include "refusal_box.h"

namespace {

// Printed to stderr after a usage error, and to stdout for --help.
const char USAGE[] =
    "Usage: os2-launch [--drive X=DIR]... [--boot X] [--dir STARTUPDIR] [--] PROGRAM [PARAMETERS]\n"
    "       os2-launch [--drive X=DIR]... --object ID --class CLASS\n"
    "\n"
    "Starts the program of a Workplace Shell program object, as its .desktop\n"
    "file does. PROGRAM and STARTUPDIR are OS/2 paths (\"C:\\QRX\\VXCTRL.EXE\"),\n"
    "translated through the drive mapping: each --drive X=DIR maps drive X: to\n"
    "the host directory DIR, --boot names the boot drive. PARAMETERS is the\n"
    "object's parameter string, one argument, split as CMD.EXE splits it.\n"
    "\n"
    "Linux programs and scripts run; OS/2 programs (.EXE, .COM) cannot run here\n"
    "and are refused with a message. OS/2 command files run with Regina REXX\n"
    "(REXX files) or /bin/sh. --object names an object without a program of\n"
    "its own, such as a system object; it is reported, not started.\n"
    "\n"
    "When standard error is no terminal and DISPLAY is set (started from a\n"
    "desktop), a refusal is also shown in a message box.\n"
    "\n"
    "Exit status: the program's own; 2 for wrong usage, 126 when the object\n"
    "cannot run here, 127 when the program or directory is missing.\n";

}  // namespace

int main(int argc, char** argv) {
  LaunchRequest request;
  std::string error;
  // Any parse error prints the message with the usage and exits with 2.
  if (!parse_launch_arguments(argc, argv, request, error)) {
    fprintf(stderr, "os2-launch: %s\n%s", error.c_str(), USAGE);
    return LAUNCH_USAGE_ERROR;
  }
  if (request.help) {
    fputs(USAGE, stdout);
    return 0;
  }
  // The mapping must be in the environment before plan_launch, which resolves OS/2 paths through
  // it.
  apply_drive_mapping(request);
  LaunchPlan plan = plan_launch(request);
  if (!plan.refusal.empty()) {
    fprintf(stderr, "os2-launch: %s.\n", plan.refusal.c_str());
    // stderr is flushed so the text appears before the message box is shown.
    fflush(stderr);
    std::string text = "The object cannot be started: " + plan.refusal + ".";
    show_refusal_box(text.c_str());
    return plan.exit_code;
  }
  // The program starts in the startup directory; when host_dir is empty the current directory is
  // kept.
  if (!plan.host_dir.empty() && chdir(plan.host_dir.c_str()) != 0) {
    fprintf(stderr, "os2-launch: cannot enter \"%s\": %s.\n", plan.host_dir.c_str(), strerror(errno));
    return LAUNCH_NOT_FOUND;
  }
  std::vector<char*> args;
  // The pointers point into plan.argv's strings, which live until execvp replaces the process.
  for (std::string& a : plan.argv) args.push_back(a.data());
  args.push_back(nullptr);
  // Returns only on failure; argv[0] is a host path, or "rexx" or "/bin/sh", which execvp looks up
  // on PATH.
  execvp(args[0], args.data());
  fprintf(stderr, "os2-launch: cannot start \"%s\": %s.\n", plan.argv[0].c_str(), strerror(errno));
  // ENOENT, such as a missing rexx, gives 127; any other failure gives 126.
  return errno == ENOENT ? LAUNCH_NOT_FOUND : LAUNCH_CANNOT_RUN;
}
