// Control Program services of the OS/2 platform layer: files, directories,
// drives, devices, sessions, queues, modules, memory and system values.
// Argument order and type names follow the OS/2 toolkit; every Dos* call
// returns an OS/2 error number (NO_ERROR on success).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "os2def.h"

// ---- Error numbers ----------------------------------------------------------
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_ACCESS 12
#define ERROR_INVALID_DATA 13
#define ERROR_INVALID_DRIVE 15
#define ERROR_CURRENT_DIRECTORY 16
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_NO_MORE_FILES 18
#define ERROR_NOT_READY 21
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_SHARING_VIOLATION 32
#define ERROR_HANDLE_EOF 38
#define ERROR_NOT_SUPPORTED 50
#define ERROR_BAD_NETPATH 53
#define ERROR_FILE_EXISTS 80
#define ERROR_CANNOT_MAKE 82
#define ERROR_INVALID_PARAMETER 87
#define ERROR_OPEN_FAILED 110
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DISK_FULL 112
#define ERROR_INVALID_CATEGORY 117
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME 123
#define ERROR_INVALID_LEVEL 124
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_BAD_PATHNAME 161
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_EAS_NOT_SUPPORTED 282
#define ERROR_QUE_PROC_NOT_OWNED 330
#define ERROR_QUE_DUPLICATE 332
#define ERROR_QUE_ELEMENT_NOT_EXIST 333
#define ERROR_QUE_NO_MEMORY 334
#define ERROR_QUE_INVALID_NAME 335
#define ERROR_QUE_INVALID_PRIORITY 336
#define ERROR_QUE_INVALID_HANDLE 337
#define ERROR_QUE_EMPTY 342
#define ERROR_QUE_NAME_NOT_EXIST 343
#define ERROR_INVALID_ADDRESS 487

// ---- File attributes and find filters ----------------------------------------
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020

#define MUST_HAVE_READONLY (FILE_READONLY << 8)
#define MUST_HAVE_HIDDEN (FILE_HIDDEN << 8)
#define MUST_HAVE_SYSTEM (FILE_SYSTEM << 8)
#define MUST_HAVE_DIRECTORY (FILE_DIRECTORY << 8)
#define MUST_HAVE_ARCHIVED (FILE_ARCHIVED << 8)

// ---- DosOpen ------------------------------------------------------------------
// Open flags: low nibble = action when the file exists, high nibble = when new.
#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010

// Open mode: access (bits 0-2), sharing (bits 4-6) and flags.
#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040
#define OPEN_FLAGS_NOINHERIT 0x0080
#define OPEN_FLAGS_SEQUENTIAL 0x0100
#define OPEN_FLAGS_RANDOM 0x0200
#define OPEN_FLAGS_RANDOMSEQUENTIAL 0x0300
#define OPEN_FLAGS_NO_CACHE 0x1000
#define OPEN_FLAGS_FAIL_ON_ERROR 0x2000
#define OPEN_FLAGS_WRITE_THROUGH 0x4000
#define OPEN_FLAGS_DASD 0x8000

// Action reported by DosOpen.
#define FILE_EXISTED 1
#define FILE_CREATED 2
#define FILE_TRUNCATED 3

// DosSetFilePtr methods.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// Info levels of DosQueryPathInfo / DosSetPathInfo / DosFindFirst.
#define FIL_STANDARD 1
#define FIL_QUERYEASIZE 2
#define FIL_QUERYFULLNAME 5
#define DSPI_WRTTHRU 0x10

// DosQueryFSInfo levels.
#define FSIL_ALLOC 1
#define FSIL_VOLSER 2

// DosCopy options.
#define DCPY_EXISTING 0x0001
#define DCPY_APPEND 0x0002
#define DCPY_FAILEAS 0x0004

// DosFindFirst handles.
#define HDIR_SYSTEM ((HDIR)1)
#define HDIR_CREATE ((HDIR)0xFFFFFFFF)

// DosError.
#define FERR_DISABLEHARDERR 0x0000
#define FERR_ENABLEHARDERR 0x0001
#define FERR_ENABLEEXCEPTION 0x0000
#define FERR_DISABLEEXCEPTION 0x0002

// ---- DosQuerySysInfo indexes ----------------------------------------------------
#define QSV_MAX_PATH_LENGTH 1
#define QSV_MAX_TEXT_SESSIONS 2
#define QSV_MAX_PM_SESSIONS 3
#define QSV_MAX_VDM_SESSIONS 4
#define QSV_BOOT_DRIVE 5
#define QSV_DYN_PRI_VARIATION 6
#define QSV_MAX_WAIT 7
#define QSV_MIN_SLICE 8
#define QSV_MAX_SLICE 9
#define QSV_PAGE_SIZE 10
#define QSV_VERSION_MAJOR 11
#define QSV_VERSION_MINOR 12
#define QSV_VERSION_REVISION 13
#define QSV_MS_COUNT 14
#define QSV_TIME_LOW 15
#define QSV_TIME_HIGH 16
#define QSV_TOTPHYSMEM 17
#define QSV_TOTRESMEM 18
#define QSV_TOTAVAILMEM 19
#define QSV_MAXPRMEM 20
#define QSV_MAXSHMEM 21
#define QSV_TIMER_INTERVAL 22
#define QSV_MAX_COMP_LENGTH 23
#define QSV_FOREGROUND_FS_SESSION 24
#define QSV_FOREGROUND_PROCESS 25
#define QSV_NUMPROCESSORS 26
#define QSV_MAX QSV_NUMPROCESSORS

// ---- Queues and sessions ------------------------------------------------------------
#define QUE_FIFO 0x0000
#define QUE_LIFO 0x0001
#define QUE_PRIORITY 0x0002
#define QUE_NOCONVERT_ADDRESS 0x0000
#define QUE_CONVERT_ADDRESS 0x0004

#define DCWW_WAIT 0
#define DCWW_NOWAIT 1

#define SSF_RELATED_INDEPENDENT 0
#define SSF_RELATED_CHILD 1
#define SSF_FGBG_FORE 0
#define SSF_FGBG_BACK 1
#define SSF_TRACEOPT_NONE 0
#define SSF_INHERTOPT_SHELL 0
#define SSF_INHERTOPT_PARENT 1
#define SSF_TYPE_DEFAULT 0
#define SSF_TYPE_FULLSCREEN 1
#define SSF_TYPE_WINDOWABLEVIO 2
#define SSF_TYPE_PM 3
#define SSF_CONTROL_VISIBLE 0x0000
#define SSF_CONTROL_INVISIBLE 0x0001
#define SSF_CONTROL_MAXIMIZE 0x0002
#define SSF_CONTROL_MINIMIZE 0x0004
#define SSF_CONTROL_NOAUTOCLOSE 0x0008
#define SSF_CONTROL_SETPOS 0x8000

// ---- Memory ---------------------------------------------------------------------------
#define PAG_READ 0x0001
#define PAG_WRITE 0x0002
#define PAG_EXECUTE 0x0004
#define PAG_GUARD 0x0008
#define PAG_COMMIT 0x0010
#define OBJ_TILE 0x0040

// ---- Device control ----------------------------------------------------------------------
// "OEMHLP$": PCI BIOS services; subfunction in the first parameter byte.
#define IOCTL_OEMHLP 0x80
#define OEMHLP_PCI 0x0B
#define PCI_GET_BIOS_INFO 0
#define PCI_FIND_DEVICE 1
#define PCI_FIND_CLASS_CODE 2
#define PCI_READ_CONFIG 3
#define PCI_WRITE_CONFIG 4
// Return-code byte of a PCI data packet.
#define PCI_SUCCESSFUL 0x00
#define PCI_FUNC_NOT_SUPPORTED 0x81
#define PCI_BAD_REGISTER_NUMBER 0x87
// "\DEV\DOS$": the restart request.
#define IOCTL_DOS_RESTART_CATEGORY 0xD5
#define IOCTL_DOS_RESTART_FUNCTION 0xAB

// ---- Records --------------------------------------------------------------------------------
// Dates and times as the file system keeps them (local time, two-second steps).
struct FDATE {
  USHORT day : 5;    // 1..31
  USHORT month : 4;  // 1..12
  USHORT year : 7;   // years since 1980
};
typedef FDATE* PFDATE;

struct FTIME {
  USHORT twosecs : 5;  // seconds / 2
  USHORT minutes : 6;
  USHORT hours : 5;
};
typedef FTIME* PFTIME;

static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2, "FDATE/FTIME are 16-bit words");

struct FILESTATUS3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
};
typedef FILESTATUS3* PFILESTATUS3;
static_assert(sizeof(FILESTATUS3) == 24, "FILESTATUS3 is 24 bytes");

// One entry of a find buffer at FIL_STANDARD. Entries follow each other at
// oNextEntryOffset (0 on the last); an entry needs only its name's bytes.
struct FILEFINDBUF3 {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
};
typedef FILEFINDBUF3* PFILEFINDBUF3;

struct FSALLOCATE {
  ULONG idFileSystem;
  ULONG cSectorUnit;  // sectors per allocation unit
  ULONG cUnit;        // allocation units on the drive
  ULONG cUnitAvail;   // free allocation units
  USHORT cbSector;    // bytes per sector
};
typedef FSALLOCATE* PFSALLOCATE;

// Extended attributes are not passed through DosOpen/DosCreateDir here;
// callers pass a null pointer.
struct EAOP2;
typedef EAOP2* PEAOP2;

struct STARTDATA {
  USHORT Length;  // 60 for the full record of the 32-bit layout
  USHORT Related;
  USHORT FgBg;
  USHORT TraceOpt;
  PSZ PgmTitle;
  PSZ PgmName;
  PBYTE PgmInputs;
  PBYTE TermQ;
  PBYTE Environment;
  USHORT InheritOpt;
  USHORT SessionType;
  PSZ IconFile;
  ULONG PgmHandle;
  USHORT PgmControl;
  USHORT InitXPos;
  USHORT InitYPos;
  USHORT InitXSize;
  USHORT InitYSize;
  USHORT Reserved;
  PSZ ObjectBuffer;
  ULONG ObjectBuffLen;
};
typedef STARTDATA* PSTARTDATA;

struct REQUESTDATA {
  PID pid;       // process that wrote the element
  ULONG ulData;  // the element's request word
};
typedef REQUESTDATA* PREQUESTDATA;

// Termination notice of a related child session (data of the queue element,
// request word 0): the session id and the result code of the program.
struct SESSION_TERMINATION {
  USHORT idSession;
  USHORT usResult;
};

// ---- Files and directories -----------------------------------------------------------------
APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
APIRET DosSetFileSize(HFILE hFile, ULONG cbSize);
APIRET DosClose(HFILE hFile);
APIRET DosDelete(PCSZ pszFile);
APIRET DosMove(PCSZ pszOld, PCSZ pszNew);
APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOption);
APIRET DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2);
APIRET DosDeleteDir(PCSZ pszDir);
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG flOptions);
APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf,
                    ULONG cbBuf, PULONG pcFileNames, ULONG ulInfoLevel);
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET DosFindClose(HDIR hDir);

// ---- Drives and current directories ----------------------------------------------------------
// Drive numbers: 1 = A:, 3 = C:; 0 in the query calls means the current drive.
APIRET DosSetDefaultDisk(ULONG disknum);
APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
APIRET DosSetCurrentDir(PCSZ pszDir);
// The current directory of a drive, without drive and leading backslash
// ("" at the root). *pcbBuf too small: ERROR_BUFFER_OVERFLOW and the size needed.
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);
APIRET DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf);

// ---- System ----------------------------------------------------------------------------------------
APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);
APIRET DosError(ULONG error);
APIRET DosSleep(ULONG msec);

// ---- Modules and memory ------------------------------------------------------------------------------
APIRET DosQueryModuleHandle(PCSZ pszModname, PHMODULE phmod);
APIRET DosReplaceModule(PCSZ pszOldModule, PCSZ pszNewModule, PCSZ pszBackupModule);
APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
APIRET DosFreeMem(PVOID pb);

// ---- Devices -------------------------------------------------------------------------------------------
APIRET DosDevIOCtl(HFILE hDevice, ULONG category, ULONG function, PVOID pParams, ULONG cbParmLenMax,
                   PULONG pcbParmLen, PVOID pData, ULONG cbDataLenMax, PULONG pcbDataLen);

// ---- Queues and sessions ------------------------------------------------------------------------------
APIRET DosCreateQueue(PHQUEUE phq, ULONG priority, PCSZ pszName);
APIRET DosOpenQueue(PPID ppid, PHQUEUE phq, PCSZ pszName);
APIRET DosWriteQueue(HQUEUE hq, ULONG request, ULONG cbData, PVOID pbData, ULONG priority);
APIRET DosReadQueue(HQUEUE hq, PREQUESTDATA pRequest, PULONG pcbData, PPVOID ppbuf, ULONG element,
                    BOOL32 wait, PBYTE ppriority, HEV hsem);
APIRET DosQueryQueue(HQUEUE hq, PULONG pcbEntries);
APIRET DosCloseQueue(HQUEUE hq);
APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid);

// ---- Run-time library helpers over OS/2 paths -------------------------------------------------------
// Like their C counterparts, with the path translated by the layer and OS/2
// file semantics: read-only files are not opened for writing, removed or
// replaced. A directory does not open as a file (EISDIR). Creating a name
// whose symbolic link dangles or leads out of the drive's folder replaces
// the link: nothing is written outside a drive. Failures set errno and
// return NULL / -1.
FILE* os2_fopen(const char* os2_path, const char* mode);
// open(2) with the path translated; a host descriptor, or -1 and errno.
int os2_open(const char* os2_path, int flags, int mode);
int os2_remove(const char* os2_path);  // files only; 0 ok, -1 error
int os2_rename(const char* from, const char* to);
int os2_mkdir(const char* os2_path);  // an existing name is an error
int os2_rmdir(const char* os2_path);
int os2_access(const char* os2_path, int mode);  // F_OK/R_OK/W_OK/X_OK as access(2)

// The host path of an OS/2 path, relative names resolved against the current
// drive and its current directory. Existing components are matched without
// regard to case; components that do not exist yet keep their case, so this
// serves new names as well. Returns 0 or an OS/2 error number.
int os2_host_path(const char* os2_path, std::string& host_path);
// The rule every part of a name (between backslashes) follows on a drive,
// as every call here applies it; shared with the tools that build what the
// installer creates. NO_ERROR, ERROR_INVALID_NAME (< > | " : or a control
// character, or * ? unless wildcards are allowed) or
// ERROR_FILENAME_EXCED_RANGE (CCHMAXPATHCOMP characters or more). A fully
// qualified name holds fewer than CCHMAXPATH characters.
int os2_check_name_part(const char* part, size_t length, bool wildcards);
// The fully qualified OS/2 form ("C:\DIR\NAME") of a path, case as given.
int os2_full_path(const char* os2_path, std::string& full_path);
// The OS/2 path of a host path inside a mapped drive; ERROR_PATH_NOT_FOUND
// when no drive holds it.
int os2_path_from_host(const char* host_path, std::string& os2_path);
// The environment entries that hand the drive mapping to a child process
// ("OS2_DRIVE_C=/...", "OS2_BOOT_DRIVE=C"); 0 or an OS/2 error number.
int os2_drive_environment(std::vector<std::string>& entries);

// Forget the drive settings, current directories and module list so that the
// next call reads the OS2_* environment again. Open handles stay valid.
void os2_cp_reset(void);
