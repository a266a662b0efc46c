// Queues and child sessions: a shell and a REXX command file run through
// CMD.EXE "/c FILE ARGS", their ends awaited on the termination queue.
#include <unistd.h>

#include <thread>

#include "cp_test.h"

namespace {

// The queue named in each session record; a start is refused while no queue of this name exists.
const char kTermQ[] = "\\QUEUES\\CHILD.QUE";

// Splits PATH at colons and tests each entry for an executable rexx; the <= bound also checks the
// entry after the last colon, and an unset PATH is checked as one empty entry.
bool rexx_installed() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    if (access((dirs.substr(start, colon - start) + "/rexx").c_str(), X_OK) == 0) return true;
    start = colon + 1;
  }
  return false;
}

}  // namespace

class Sessions : public CpTest {
 protected:
  // The record as the installer fills it to run its setup command file.
  APIRET start(const char* inputs, ULONG& session, PID& pid) {
    STARTDATA sd{};
    sd.Length = 60;
    // A related child: the end of its session is reported on the queue named by TermQ.
    sd.Related = SSF_RELATED_CHILD;
    sd.FgBg = SSF_FGBG_BACK;
    sd.PgmTitle = const_cast<PSZ>("");
    sd.PgmName = const_cast<PSZ>("CMD.EXE");
    sd.PgmInputs = reinterpret_cast<PBYTE>(const_cast<char*>(inputs));
    sd.TermQ = reinterpret_cast<PBYTE>(const_cast<char*>(kTermQ));
    sd.SessionType = SSF_TYPE_WINDOWABLEVIO;
    sd.PgmControl = SSF_CONTROL_INVISIBLE;
    // A failed start copies the name of the program it could not find into this buffer.
    sd.ObjectBuffer = failing_module_;
    sd.ObjectBuffLen = sizeof failing_module_;
    return DosStartSession(&sd, &session, &pid);
  }
  // Waits for the termination notice and returns the child's result code.
  int await(HQUEUE q, ULONG session) {
    REQUESTDATA req{};
    ULONG cb = 0;
    PVOID data = nullptr;
    BYTE prio = 0;
    // Blocks until an element arrives; element 0 takes the first one in queue order.
    EXPECT_EQ(DosReadQueue(q, &req, &cb, &data, 0, DCWW_WAIT, &prio, 0), NO_ERROR);
    if (!data) return -1;
    auto* notice = static_cast<SESSION_TERMINATION*>(data);
    // The notice holds a session id and a result code in 4 bytes, and the request's data word is
    // 0.
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(req.ulData, 0u);
    EXPECT_EQ(notice->idSession, (USHORT)session);
    int result = notice->usResult;
    // The notice memory belongs to the reader, who frees it once the result is copied out.
    EXPECT_EQ(DosFreeMem(data), NO_ERROR);
    return result;
  }
  // Starts CMD.EXE with `inputs` in the current directory and waits for its
  // end on a fresh termination queue: the child's result code, or -1.
  int run_to_end(const char* inputs) {
    HQUEUE q;
    // The queue must exist before the start, or DosStartSession refuses with
    // ERROR_QUE_NAME_NOT_EXIST.
    if (DosCreateQueue(&q, QUE_FIFO | QUE_CONVERT_ADDRESS, kTermQ) != NO_ERROR) {
      ADD_FAILURE() << "no termination queue";
      return -1;
    }
    ULONG session = 0;
    PID pid = 0;
    const APIRET rc = start(inputs, session, pid);
    EXPECT_EQ(rc, NO_ERROR) << inputs;
    EXPECT_NE(pid, 0u) << inputs;
    // Only a started session leaves a notice, so await is skipped on a start error, where it would
    // block for good.
    const int result = rc == NO_ERROR ? await(q, session) : -1;
    // Closed on every path, so kTermQ is free for the next queue made under that name.
    EXPECT_EQ(DosCloseQueue(q), NO_ERROR);
    return result;
  }
  // Zeroed, so an untouched buffer reads as an empty string.
  char failing_module_[256] = {};
};

TEST_F(Sessions, ShellCommandFileGetsArgumentWordsNeverAShellLine) {
  // The script writes its argument count, each argument in brackets, the D: mapping and its
  // working folder, then exits 3.
  write_file(c_ + "/Work/Run.cmd",
             "printf '%s\\n' \"$#\" > args.out\n"
             "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> args.out; done\n"
             "printf '%s\\n' \"$OS2_DRIVE_D\" \"$(pwd)\" >> args.out\n"
             "exit 3\n");
  ASSERT_EQ(DosSetCurrentDir("C:\\work"), NO_ERROR);
  // Five words reach the script: the quotes keep "two words" together, and $(...), ';' and the
  // rest arrive as literal text; the trailing space adds no empty word.
  EXPECT_EQ(run_to_end("/c C:\\WORK\\run.cmd one \"two words\" $(touch${IFS}pwned) ;touch pwned2 "), 3);
  EXPECT_EQ(read_file(c_ + "/Work/args.out"),
            "5\n[one]\n[two words]\n[$(touch${IFS}pwned)]\n[;touch]\n[pwned2]\n" + d_ + "\n" + c_ + "/Work\n");
  // Neither file exists, so no shell ever ran the arguments as commands.
  EXPECT_FALSE(host_exists(c_ + "/Work/pwned"));
  EXPECT_FALSE(host_exists(c_ + "/Work/pwned2"));
}

TEST_F(Sessions, RexxCommandFileRunsWithRegina) {
  if (!rexx_installed()) GTEST_SKIP() << "rexx (Debian package regina-rexx) is not installed";
  write_file(c_ + "/QRX/disk/setup.cmd",
             "/* setup */\n"
             "parse arg what\n"
             "call lineout 'rexx.out', 'arg=' || strip(what)\n"
             "call lineout 'rexx.out'\n"
             "exit 7\n");
  ASSERT_EQ(DosSetCurrentDir("C:\\QRX\\disk"), NO_ERROR);
  // strip drops the space after qrx, and exit 7 becomes the session's result code.
  EXPECT_EQ(run_to_end("/c C:\\QRX\\disk\\setup.cmd qrx "), 7);
  EXPECT_EQ(read_file(c_ + "/QRX/disk/rexx.out"), "arg=qrx\n");
}

TEST_F(Sessions, CommandFileFoundWithoutItsExtension) {
  write_file(c_ + "/disk/SETUP.CMD", "exit 0\n");
  ASSERT_EQ(DosSetCurrentDir("C:\\disk"), NO_ERROR);
  // '/C' in capitals and 'setup' with no extension still find SETUP.CMD in the current folder
  // C:\disk.
  EXPECT_EQ(run_to_end("/C setup qrx"), 0);
}

TEST_F(Sessions, NoticeOfAnOlderSessionNeverReachesANewQueueOfTheSameName) {
  write_file(c_ + "/a.cmd", "while [ ! -e go ]; do sleep 0.02; done\n: > a.done\n");
  write_file(c_ + "/b.cmd", "while [ ! -e a.done ]; do sleep 0.02; done\nsleep 0.1\nexit 5\n");
  HQUEUE q;
  ULONG first, second;
  PID pid;
  // The first queue is closed and made again under the same name before a can end; a ends once go
  // appears, b only after a.done plus 0.1 s, so a's notice would come first, and the first notice
  // read must be b's, session second, result 5.
  ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, kTermQ), NO_ERROR);
  ASSERT_EQ(start("/c C:\\a.cmd", first, pid), NO_ERROR);
  ASSERT_EQ(DosCloseQueue(q), NO_ERROR);
  ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, kTermQ), NO_ERROR);
  write_file(c_ + "/go", "");
  ASSERT_EQ(start("/c C:\\b.cmd", second, pid), NO_ERROR);
  EXPECT_EQ(await(q, second), 5);
  DosCloseQueue(q);
}

TEST_F(Sessions, StartErrors) {
  ULONG session;
  PID pid;
  // Without the termination queue the session is refused before it starts.
  EXPECT_EQ(start("/c C:\\x.cmd", session, pid), (APIRET)ERROR_QUE_NAME_NOT_EXIST);
  HQUEUE q;
  ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, kTermQ), NO_ERROR);
  // '/c' with no file name is refused before anything starts.
  EXPECT_EQ(start("/c", session, pid), (APIRET)ERROR_INVALID_PARAMETER);
  STARTDATA bad{};
  bad.Length = 17;
  EXPECT_EQ(DosStartSession(&bad, &session, &pid), (APIRET)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosStartSession(nullptr, &session, &pid), (APIRET)ERROR_INVALID_PARAMETER);
  ULONG left = 9;
  // None of the refused starts put a notice on the queue.
  ASSERT_EQ(DosQueryQueue(q, &left), NO_ERROR);
  EXPECT_EQ(left, 0u);  // no notice for sessions that never started
  DosCloseQueue(q);
}

// CMD.EXE itself starts when the command file is not there: it is the one
// that cannot find the file, and its session ends with result code 1, so
// the caller sees no start error.
TEST_F(Sessions, AMissingCommandFileIsTheCommandProcessorsError) {
  HQUEUE q;
  ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, kTermQ), NO_ERROR);
  // Each input names a command file that cannot be found: a missing folder, a missing file, a name
  // with percent signs, an unmapped drive, and a root with no file name.
  for (const char* inputs : {"/c C:\\missing\\setup.cmd qrx ", "/c C:\\setup.cmd qrx", "/c C:\\%PRI%\\setup",
                             "/c Q:\\setup.cmd", "/c C:\\"}) {
    ULONG session = 0;
    PID pid = 0;
    ASSERT_EQ(start(inputs, session, pid), NO_ERROR) << inputs;
    EXPECT_NE(pid, 0u);
    EXPECT_EQ(await(q, session), 1) << inputs;
    // The buffer stays empty because CMD.EXE itself was found and ran.
    EXPECT_STREQ(failing_module_, "");
  }
  DosCloseQueue(q);

  // Any other program that is not there is refused before it starts.
  STARTDATA sd{};
  sd.Length = 60;
  sd.PgmName = const_cast<PSZ>("C:\\NOPROG.EXE");
  sd.ObjectBuffer = failing_module_;
  sd.ObjectBuffLen = sizeof failing_module_;
  ULONG session;
  PID pid;
  // A missing program other than CMD.EXE fails the start, and its name is copied into the buffer.
  EXPECT_EQ(DosStartSession(&sd, &session, &pid), (APIRET)ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(failing_module_, "C:\\NOPROG.EXE");
}

TEST_F(Sessions, QueueErrors) {
  HQUEUE q, q2;
  ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO | QUE_CONVERT_ADDRESS, kTermQ), NO_ERROR);
  // Queue names compare without case, so this is the same name.
  EXPECT_EQ(DosCreateQueue(&q2, QUE_FIFO, "\\queues\\child.que"), (APIRET)ERROR_QUE_DUPLICATE);
  EXPECT_EQ(DosCreateQueue(&q2, QUE_FIFO, "CHILD.QUE"), (APIRET)ERROR_QUE_INVALID_NAME);
  // 7 is not one of the queue orders.
  EXPECT_EQ(DosCreateQueue(&q2, 7, "\\QUEUES\\OTHER"), (APIRET)ERROR_QUE_INVALID_PRIORITY);
  REQUESTDATA req;
  ULONG cb;
  PVOID data;
  BYTE prio;
  EXPECT_EQ(DosReadQueue(q, &req, &cb, &data, 0, DCWW_NOWAIT, &prio, 0), (APIRET)ERROR_QUE_EMPTY);
  // Element 5 is refused as not there, while element 0 on the empty queue only reports it empty.
  EXPECT_EQ(DosReadQueue(q, &req, &cb, &data, 5, DCWW_NOWAIT, &prio, 0), (APIRET)ERROR_QUE_ELEMENT_NOT_EXIST);
  // 999 was never handed out as a queue handle.
  EXPECT_EQ(DosReadQueue(999, &req, &cb, &data, 0, DCWW_NOWAIT, &prio, 0), (APIRET)ERROR_QUE_INVALID_HANDLE);
  EXPECT_EQ(DosWriteQueue(999, 0, 0, nullptr, 0), (APIRET)ERROR_QUE_INVALID_HANDLE);
  EXPECT_EQ(DosCloseQueue(999), (APIRET)ERROR_QUE_INVALID_HANDLE);
  ASSERT_EQ(DosCloseQueue(q), NO_ERROR);
  // A handle is gone once it is closed.
  EXPECT_EQ(DosCloseQueue(q), (APIRET)ERROR_QUE_INVALID_HANDLE);
  ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, kTermQ), NO_ERROR);  // the name is free again
  DosCloseQueue(q);
}

TEST_F(Sessions, QueueOrderAndClients) {
  // The values 1, 2 and 3 go in with priorities 1, 9 and 5 and data words 11, 12 and 13, so each
  // read's data word is 10 plus its value.
  int a = 1, b = 2, c = 3;
  const struct {
    ULONG type;
    int first, second, third;
  } cases[] = {{QUE_FIFO, 1, 2, 3}, {QUE_LIFO, 3, 2, 1}, {QUE_PRIORITY, 2, 3, 1}};
  for (const auto& t : cases) {
    HQUEUE q, client;
    PID owner;
    ASSERT_EQ(DosCreateQueue(&q, t.type, "\\QUEUES\\ORDER"), NO_ERROR);
    // DosOpenQueue gives a second handle to the same queue under other letter case; two writes go
    // through it and one through the owner's handle.
    ASSERT_EQ(DosOpenQueue(&owner, &client, "\\QUEUES\\order"), NO_ERROR);
    ASSERT_EQ(DosWriteQueue(client, 11, sizeof a, &a, 1), NO_ERROR);
    ASSERT_EQ(DosWriteQueue(client, 12, sizeof b, &b, 9), NO_ERROR);
    ASSERT_EQ(DosWriteQueue(q, 13, sizeof c, &c, 5), NO_ERROR);
    int got[3];
    for (int& g : got) {
      REQUESTDATA req;
      ULONG cb;
      PVOID data;
      BYTE prio;
      ASSERT_EQ(DosReadQueue(q, &req, &cb, &data, 0, DCWW_WAIT, &prio, 0), NO_ERROR);
      g = *static_cast<int*>(data);
      EXPECT_EQ(req.ulData, (ULONG)(10 + g));
    }
    EXPECT_EQ(got[0], t.first);
    EXPECT_EQ(got[1], t.second);
    EXPECT_EQ(got[2], t.third);
    REQUESTDATA req;
    ULONG cb;
    PVOID data;
    // Only the side that created the queue may read it, so the client handle is refused.
    EXPECT_EQ(DosReadQueue(client, &req, &cb, &data, 0, DCWW_NOWAIT, nullptr, 0), (APIRET)ERROR_QUE_PROC_NOT_OWNED);
    ASSERT_EQ(DosCloseQueue(q), NO_ERROR);
    // Once the owner closes the queue, the client's handle is invalid too.
    EXPECT_EQ(DosWriteQueue(client, 0, 0, nullptr, 0), (APIRET)ERROR_QUE_INVALID_HANDLE);
  }
}

TEST_F(Sessions, ClosingTheQueueReleasesAWaitingReader) {
  HQUEUE q;
  ASSERT_EQ(DosCreateQueue(&q, QUE_FIFO, "\\QUEUES\\WAIT"), NO_ERROR);
  APIRET rc = NO_ERROR;
  // A read with DCWW_WAIT on an empty queue blocks until something wakes it.
  std::thread reader([&] {
    REQUESTDATA req;
    ULONG cb;
    PVOID data;
    rc = DosReadQueue(q, &req, &cb, &data, 0, DCWW_WAIT, nullptr, 0);
  });
  // 50 ms gives the reader time to start waiting before the queue closes.
  DosSleep(50);
  ASSERT_EQ(DosCloseQueue(q), NO_ERROR);
  // rc is read only after join, so the thread's write to it is complete.
  reader.join();
  EXPECT_EQ(rc, (APIRET)ERROR_QUE_INVALID_HANDLE);
}
