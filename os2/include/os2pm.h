// Presentation Manager: anchor blocks, message queues, windows, messages,
// dialogs, controls and message boxes, with the names and values of the OS/2
// programming interface. The behaviour behind each call is described in
// docs/pm.md; the resource format (dialog templates, bitmaps, pointers that a
// program compiles into itself) is at the end of this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os2def.h"

// ---------------------------------------------------------------------------
// Base types of the window system
// ---------------------------------------------------------------------------

typedef LHANDLE HBITMAP;
typedef HPOINTER* PHPOINTER;

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;

typedef struct _SIZEL {
  LONG cx;
  LONG cy;
} SIZEL, *PSIZEL;

// A rectangle in window coordinates (origin bottom left); right and top are
// exclusive.
typedef struct _RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
} RECTL, *PRECTL;

// A window procedure: every window and dialog has one.
typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// One queued message.
typedef struct _QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
  ULONG reserved;
} QMSG, *PQMSG;

// A window's position and size, as WinQueryWindowPos fills it and
// WinSetWindowPos takes it apart.
typedef struct _SWP {
  ULONG fl;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
  ULONG ulReserved1;
  ULONG ulReserved2;
} SWP, *PSWP;

// Presentation parameters: a length-prefixed list of (id, length, bytes).
typedef struct _PARAM {
  ULONG id;
  ULONG cb;
  BYTE ab[1];
} PARAM, *PPARAM;

typedef struct _PRESPARAMS {
  ULONG cb;  // bytes of aparam that follow
  PARAM aparam[1];
} PRESPARAMS, *PPRESPARAMS;

#define PP_FONTNAMESIZE 15L

// ---------------------------------------------------------------------------
// Special window handles
// ---------------------------------------------------------------------------

#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ACTIVATE 0x000D
#define WM_SETFOCUS 0x000F
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_HELP 0x0022
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030
#define WM_INITDLG 0x003B
#define WM_SETICON 0x0047
#define WM_QUERYICON 0x0048
#define WM_CHAR 0x007A
#define WM_USER 0x1000

// WM_CHAR: mp1 holds the KC_* flags (low word), the repeat count and the scan
// code; mp2 the character (low word) and the VK_* virtual key (high word).
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
#define KC_KEYUP 0x0040
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_ESC 0x0F
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_ENTER 0x1E
#define VK_F4 0x23

// Source of a WM_COMMAND, in the low word of mp2.
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

// WinPeekMsg options.
#define PM_REMOVE 0x0001
#define PM_NOREMOVE 0x0000

// ---------------------------------------------------------------------------
// Window styles, class styles, frame styles and frame creation flags
// ---------------------------------------------------------------------------

#define WS_VISIBLE 0x80000000UL
#define WS_DISABLED 0x40000000UL
#define WS_CLIPCHILDREN 0x20000000UL
#define WS_CLIPSIBLINGS 0x10000000UL
#define WS_PARENTCLIP 0x08000000UL
#define WS_SAVEBITS 0x04000000UL
#define WS_SYNCPAINT 0x02000000UL
#define WS_MINIMIZED 0x01000000UL
#define WS_MAXIMIZED 0x00800000UL
#define WS_ANIMATE 0x00400000UL
#define WS_GROUP 0x00010000UL
#define WS_TABSTOP 0x00020000UL
#define WS_MULTISELECT 0x00040000UL

#define CS_MOVENOTIFY 0x00000001UL
#define CS_SIZEREDRAW 0x00000004UL
#define CS_HITTEST 0x00000008UL
#define CS_PUBLIC 0x00000010UL
#define CS_FRAME 0x00000020UL
#define CS_CLIPCHILDREN 0x20000000UL
#define CS_CLIPSIBLINGS 0x10000000UL
#define CS_PARENTCLIP 0x08000000UL
#define CS_SAVEBITS 0x04000000UL
#define CS_SYNCPAINT 0x02000000UL

#define FS_ICON 0x00000001UL
#define FS_ACCELTABLE 0x00000002UL
#define FS_SHELLPOSITION 0x00000004UL
#define FS_TASKLIST 0x00000008UL
#define FS_NOBYTEALIGN 0x00000010UL
#define FS_NOMOVEWITHOWNER 0x00000020UL
#define FS_SYSMODAL 0x00000040UL
#define FS_DLGBORDER 0x00000080UL
#define FS_BORDER 0x00000100UL
#define FS_SCREENALIGN 0x00000200UL
#define FS_MOUSEALIGN 0x00000400UL
#define FS_SIZEBORDER 0x00000800UL

#define FCF_TITLEBAR 0x00000001UL
#define FCF_SYSMENU 0x00000002UL
#define FCF_MENU 0x00000004UL
#define FCF_SIZEBORDER 0x00000008UL
#define FCF_MINBUTTON 0x00000010UL
#define FCF_MAXBUTTON 0x00000020UL
#define FCF_MINMAX 0x00000030UL
#define FCF_VERTSCROLL 0x00000040UL
#define FCF_HORZSCROLL 0x00000080UL
#define FCF_DLGBORDER 0x00000100UL
#define FCF_BORDER 0x00000200UL
#define FCF_SHELLPOSITION 0x00000400UL
#define FCF_TASKLIST 0x00000800UL
#define FCF_NOBYTEALIGN 0x00001000UL
#define FCF_NOMOVEWITHOWNER 0x00002000UL
#define FCF_ICON 0x00004000UL
#define FCF_ACCELTABLE 0x00008000UL
#define FCF_SYSMODAL 0x00010000UL

// Ids of a frame's own controls.
#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_VERTSCROLL 0x8006
#define FID_HORZSCROLL 0x8007
#define FID_CLIENT 0x8008

// Standard dialog results.
#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xFFFF

// ---------------------------------------------------------------------------
// Preregistered window classes. As in OS/2 they are class "names" that are
// small numbers in pointer form.
// ---------------------------------------------------------------------------

#define PM_CLASS_ATOM(n) ((PCSZ)(uintptr_t)(0xFFFF0000UL | (n)))
#define WC_FRAME PM_CLASS_ATOM(0x0001)
#define WC_COMBOBOX PM_CLASS_ATOM(0x0002)
#define WC_BUTTON PM_CLASS_ATOM(0x0003)
#define WC_MENU PM_CLASS_ATOM(0x0004)
#define WC_STATIC PM_CLASS_ATOM(0x0005)
#define WC_ENTRYFIELD PM_CLASS_ATOM(0x0006)
#define WC_LISTBOX PM_CLASS_ATOM(0x0007)
#define WC_SCROLLBAR PM_CLASS_ATOM(0x0008)
#define WC_TITLEBAR PM_CLASS_ATOM(0x0009)
#define WC_MLE PM_CLASS_ATOM(0x000A)
#define WC_CONTAINER PM_CLASS_ATOM(0x0025)
#define WC_SLIDER PM_CLASS_ATOM(0x0026)

// ---------------------------------------------------------------------------
// Window positioning and system values
// ---------------------------------------------------------------------------

#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100
#define SWP_MINIMIZE 0x0400
#define SWP_MAXIMIZE 0x0800
#define SWP_RESTORE 0x1000

#define SV_CXSIZEBORDER 4
#define SV_CYSIZEBORDER 5
#define SV_CXSCREEN 20
#define SV_CYSCREEN 21
#define SV_CXVSCROLL 22
#define SV_CYHSCROLL 23
#define SV_CXBORDER 26
#define SV_CYBORDER 27
#define SV_CXDLGFRAME 28
#define SV_CYDLGFRAME 29
#define SV_CYTITLEBAR 30
#define SV_CXICON 38
#define SV_CYICON 39
#define SV_CXPOINTER 40
#define SV_CYPOINTER 41

// WinQueryWindow relations.
#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5

// Window words: byte offsets into the cbWindowData of WinRegisterClass.
#define QWL_USER 0

// ---------------------------------------------------------------------------
// Static controls (WC_STATIC): SS_* kind plus DT_* text layout
// ---------------------------------------------------------------------------

#define SS_TEXT 0x0001
#define SS_GROUPBOX 0x0002
#define SS_ICON 0x0003
#define SS_BITMAP 0x0004
#define SS_FGNDRECT 0x0005
#define SS_HALFTONERECT 0x0006
#define SS_BKGNDRECT 0x0007
#define SS_FGNDFRAME 0x0008
#define SS_HALFTONEFRAME 0x0009
#define SS_BKGNDFRAME 0x000A

#define DT_LEFT 0x0000
#define DT_QUERYEXTENT 0x0002
#define DT_UNDERSCORE 0x0010
#define DT_STRIKEOUT 0x0020
#define DT_TEXTATTRS 0x0040
#define DT_EXTERNALLEADING 0x0080
#define DT_CENTER 0x0100
#define DT_RIGHT 0x0200
#define DT_TOP 0x0000
#define DT_VCENTER 0x0400
#define DT_BOTTOM 0x0800
#define DT_HALFTONE 0x1000
#define DT_MNEMONIC 0x2000
#define DT_WORDBREAK 0x4000

// ---------------------------------------------------------------------------
// Buttons (WC_BUTTON)
// ---------------------------------------------------------------------------

#define BS_PUSHBUTTON 0
#define BS_CHECKBOX 1
#define BS_AUTOCHECKBOX 2
#define BS_RADIOBUTTON 3
#define BS_AUTORADIOBUTTON 4
#define BS_3STATE 5
#define BS_AUTO3STATE 6
#define BS_USERBUTTON 7
#define BS_HELP 0x0100
#define BS_DEFAULT 0x0400
#define BS_NOPOINTERFOCUS 0x0800

#define BM_CLICK 0x0120
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYHILITE 0x0122
#define BM_SETHILITE 0x0123
#define BM_QUERYCHECK 0x0124
#define BM_SETCHECK 0x0125
#define BM_SETDEFAULT 0x0126

// Button notifications (WM_CONTROL, high word of mp1).
#define BN_CLICKED 1
#define BN_DBLCLICKED 2

// ---------------------------------------------------------------------------
// Entry field (WC_ENTRYFIELD)
// ---------------------------------------------------------------------------

#define ES_LEFT 0x00000000
#define ES_CENTER 0x00000001
#define ES_RIGHT 0x00000002
#define ES_AUTOSCROLL 0x00000004
#define ES_MARGIN 0x00000008
#define ES_AUTOTAB 0x00000010
#define ES_READONLY 0x00000020
#define ES_COMMAND 0x00000040
#define ES_UNREADABLE 0x00000080

#define EM_QUERYCHANGED 0x0140
#define EM_QUERYSEL 0x0141
#define EM_SETSEL 0x0142
#define EM_SETTEXTLIMIT 0x0143

// Entry field notifications.
#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004

// Control data of an entry field: the text limit (characters, terminator not
// counted; 32 when none is given).
typedef struct _ENTRYFDATA {
  USHORT cb;
  USHORT cchEditLimit;
  USHORT ichMinSel;
  USHORT ichMaxSel;
} ENTRYFDATA, *PENTRYFDATA;

// ---------------------------------------------------------------------------
// List box and combobox (WC_LISTBOX, WC_COMBOBOX)
// ---------------------------------------------------------------------------

#define CBS_SIMPLE 0x0001
#define CBS_DROPDOWN 0x0002
#define CBS_DROPDOWNLIST 0x0004

#define LM_QUERYITEMCOUNT 0x0160
#define LM_INSERTITEM 0x0161
#define LM_SETTOPINDEX 0x0162
#define LM_DELETEITEM 0x0163
#define LM_SELECTITEM 0x0164
#define LM_QUERYSELECTION 0x0165
#define LM_SETITEMTEXT 0x0166
#define LM_QUERYITEMTEXTLENGTH 0x0167
#define LM_QUERYITEMTEXT 0x0168
#define LM_DELETEALL 0x016E

#define LIT_END (-1)
#define LIT_SORTASCENDING (-2)
#define LIT_FIRST (-1)
#define LIT_NONE (-1)
#define LIT_ERROR (-3)

// Combobox notifications.
#define CBN_EFCHANGE 1
#define CBN_EFSCROLL 2
#define CBN_MEMERROR 3
#define CBN_LBSELECT 4
#define CBN_LBSCROLL 5
#define CBN_SHOWLIST 6
#define CBN_ENTER 7

// ---------------------------------------------------------------------------
// Multi-line entry field (WC_MLE)
// ---------------------------------------------------------------------------

#define MLS_WORDWRAP 0x00000001
#define MLS_BORDER 0x00000002
#define MLS_VSCROLL 0x00000004
#define MLS_HSCROLL 0x00000008
#define MLS_READONLY 0x00000010
#define MLS_IGNORETAB 0x00000020
#define MLS_DISABLEUNDO 0x00000040

typedef LONG IPT;
typedef IPT* PIPT;

#define MLM_SETTEXTLIMIT 0x01B0
#define MLM_QUERYTEXTLIMIT 0x01B1
#define MLM_SETREADONLY 0x01B8
#define MLM_QUERYREADONLY 0x01B9
#define MLM_QUERYTEXTLENGTH 0x01C0
#define MLM_FORMAT 0x01C1
#define MLM_SETIMPORTEXPORT 0x01C2
#define MLM_IMPORT 0x01C3

// Import formats (MLM_FORMAT): CR LF ends a line in the default one.
#define MLFIE_CFTEXT 0
#define MLFIE_NOTRANS 1
#define MLFIE_WINFMT 2

// ---------------------------------------------------------------------------
// Slider (WC_SLIDER)
// ---------------------------------------------------------------------------

#define SLS_HORIZONTAL 0x00000000
#define SLS_VERTICAL 0x00000001
#define SLS_CENTER 0x00000000
#define SLS_BOTTOM 0x00000002
#define SLS_TOP 0x00000004
#define SLS_LEFT 0x00000002
#define SLS_RIGHT 0x00000004
#define SLS_SNAPTOINCREMENT 0x00000008
#define SLS_BUTTONSLEFT 0x00000010
#define SLS_BUTTONSRIGHT 0x00000020
#define SLS_OWNERDRAW 0x00000040
#define SLS_READONLY 0x00000080
#define SLS_RIBBONSTRIP 0x00000100
#define SLS_HOMELEFT 0x00000000
#define SLS_HOMERIGHT 0x00000200
#define SLS_PRIMARYSCALE1 0x00000000
#define SLS_PRIMARYSCALE2 0x00000400

#define SLM_QUERYSLIDERINFO 0x036C
#define SLM_SETSLIDERINFO 0x0371

// Attributes of SLM_QUERYSLIDERINFO / SLM_SETSLIDERINFO (low word of mp1)
// and their units (high word).
#define SMA_SHAFTDIMENSIONS 0
#define SMA_SHAFTPOSITION 1
#define SMA_SLIDERARMDIMENSIONS 2
#define SMA_SLIDERARMPOSITION 3
#define SMA_RANGEVALUE 0
#define SMA_INCREMENTVALUE 1

// Control data of a slider: its two scales.
typedef struct _SLDCDATA {
  ULONG cbSize;
  USHORT usScale1Increments;
  USHORT usScale1Spacing;
  USHORT usScale2Increments;
  USHORT usScale2Spacing;
} SLDCDATA, *PSLDCDATA;

// ---------------------------------------------------------------------------
// Container (WC_CONTAINER), detail view
// ---------------------------------------------------------------------------

#define CCS_EXTENDSEL 0x00000001
#define CCS_MULTIPLESEL 0x00000002
#define CCS_SINGLESEL 0x00000004
#define CCS_AUTOPOSITION 0x00000008
#define CCS_VERIFYPOINTERS 0x00000010
#define CCS_READONLY 0x00000020
#define CCS_MINIRECORDCORE 0x00000040

#define CV_TEXT 0x00000001
#define CV_NAME 0x00000002
#define CV_ICON 0x00000004
#define CV_DETAIL 0x00000008
#define CV_FLOW 0x00000010
#define CV_MINI 0x00000020
#define CV_TREE 0x00000040

#define CM_ALLOCDETAILFIELDINFO 0x0330
#define CM_ALLOCRECORD 0x0331
#define CM_FREEDETAILFIELDINFO 0x0335
#define CM_FREERECORD 0x0336
#define CM_INSERTDETAILFIELDINFO 0x0338
#define CM_INSERTRECORD 0x0339
#define CM_INVALIDATERECORD 0x033B
#define CM_QUERYCNRINFO 0x033D
#define CM_QUERYRECORD 0x0340
#define CM_REMOVEDETAILFIELDINFO 0x0345
#define CM_REMOVERECORD 0x0346
#define CM_SETCNRINFO 0x0349

// Positions (insertion order, CM_QUERYRECORD) and removal flags.
#define CMA_TOP 0x0001
#define CMA_BOTTOM 0x0002
#define CMA_FIRST 0x0010
#define CMA_LAST 0x0020
#define CMA_END 0x0040
#define CMA_PREV 0x0080
#define CMA_NEXT 0x0100
#define CMA_FREE 0x0001
#define CMA_INVALIDATE 0x0002

// CM_SETCNRINFO change mask: which fields of the CNRINFO to take.
#define CMA_PSORTRECORD 0x00000001
#define CMA_PFIELDINFOOBJECT 0x00000002
#define CMA_PFIELDINFOLAST 0x00000004
#define CMA_CNRTITLE 0x00000008
#define CMA_DELTA 0x00000010
#define CMA_PTLORIGIN 0x00000020
#define CMA_SLBITMAPORICON 0x00000040
#define CMA_FLWINDOWATTR 0x00000080
#define CMA_XVERTSPLITBAR 0x00000100
#define CMA_LINESPACING 0x00000200

// Column data and title flags.
#define CFA_LEFT 0x00000001
#define CFA_RIGHT 0x00000002
#define CFA_CENTER 0x00000004
#define CFA_TOP 0x00000008
#define CFA_VCENTER 0x00000010
#define CFA_BOTTOM 0x00000020
#define CFA_INVISIBLE 0x00000040
#define CFA_BITMAPORICON 0x00000100
#define CFA_SEPARATOR 0x00000200
#define CFA_HORZSEPARATOR 0x00000400
#define CFA_STRING 0x00000800
#define CFA_OWNER 0x00001000
#define CFA_DATE 0x00002000
#define CFA_TIME 0x00004000
#define CFA_FIREADONLY 0x00008000
#define CFA_FITITLEREADONLY 0x00010000
#define CFA_ULONG 0x00020000

// Container notifications.
#define CN_ENTER 106
#define CN_EMPHASIS 108

// The standard part of every container record; the caller's own data (the
// cbRecordData bytes of CM_ALLOCRECORD) follows it directly.
typedef struct _RECORDCORE {
  ULONG cb;
  ULONG flRecordAttr;
  POINTL ptlIcon;
  struct _RECORDCORE* preccNextRecord;
  PSZ pszIcon;
  HPOINTER hptrIcon;
  HPOINTER hptrMiniIcon;
  HBITMAP hbmBitmap;
  HBITMAP hbmMiniBitmap;
  PVOID pTreeItemDesc;
  PSZ pszText;
  PSZ pszName;
  PSZ pszTree;
} RECORDCORE, *PRECORDCORE;

// One column of the detail view. offStruct is the byte offset of the
// column's value within the whole record (RECORDCORE included).
typedef struct _FIELDINFO {
  ULONG cb;
  ULONG flData;
  ULONG flTitle;
  PVOID pTitleData;
  ULONG offStruct;
  PVOID pUserData;
  struct _FIELDINFO* pNextFieldInfo;
  ULONG cxWidth;
} FIELDINFO, *PFIELDINFO;

typedef struct _FIELDINFOINSERT {
  ULONG cb;
  PFIELDINFO pFieldInfoOrder;  // CMA_FIRST, CMA_END or the column to follow
  ULONG fInvalidateFieldInfo;
  ULONG cFieldInfoInsert;
} FIELDINFOINSERT, *PFIELDINFOINSERT;

typedef struct _RECORDINSERT {
  ULONG cb;
  PRECORDCORE pRecordOrder;  // CMA_FIRST, CMA_END or the record to follow
  PRECORDCORE pRecordParent;
  ULONG fInvalidateRecord;
  ULONG zOrder;
  ULONG cRecordsInsert;
} RECORDINSERT, *PRECORDINSERT;

typedef struct _CNRINFO {
  ULONG cb;
  PVOID pSortRecord;
  PFIELDINFO pFieldInfoLast;
  PFIELDINFO pFieldInfoObject;
  PSZ pszCnrTitle;
  ULONG flWindowAttr;
  POINTL ptlOrigin;
  ULONG cDelta;
  ULONG cRecords;
  SIZEL slBitmapOrIcon;
  SIZEL slTreeBitmapOrIcon;
  HBITMAP hbmExpanded;
  HBITMAP hbmCollapsed;
  HPOINTER hptrExpanded;
  HPOINTER hptrCollapsed;
  LONG cyLineSpacing;
  LONG cxTreeIndent;
  LONG cxTreeLine;
  ULONG cFields;
  LONG xVertSplitbar;
} CNRINFO, *PCNRINFO;

// The data of CN_ENTER (mp2 of the WM_CONTROL); pRecord is null when Enter
// or the double click hit empty space.
typedef struct _NOTIFYRECORDENTER {
  HWND hwndCnr;
  ULONG fKey;
  PRECORDCORE pRecord;
} NOTIFYRECORDENTER, *PNOTIFYRECORDENTER;

// ---------------------------------------------------------------------------
// Message boxes
// ---------------------------------------------------------------------------

#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO 0x0004
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_ENTER 0x0007
#define MB_ENTERCANCEL 0x0008

#define MB_NOICON 0x0000
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
#define MB_ICONASTERISK 0x0030
#define MB_ICONHAND 0x0040
#define MB_QUERY MB_ICONQUESTION
#define MB_WARNING MB_ICONEXCLAMATION
#define MB_INFORMATION MB_ICONASTERISK
#define MB_CRITICAL MB_ICONHAND
#define MB_ERROR MB_ICONHAND

#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_HELP 0x2000
#define MB_MOVEABLE 0x4000

#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_HELP 8
#define MBID_ENTER 9
#define MBID_ERROR 0xFFFF

// ---------------------------------------------------------------------------
// Errors (WinGetLastError): severity in the high word, code in the low word.
// ---------------------------------------------------------------------------

#define SEVERITY_NOERROR 0x0000
#define SEVERITY_WARNING 0x0004
#define SEVERITY_ERROR 0x0008
#define MAKEERRORID(sev, code) ((ERRORID)(((ULONG)(sev) << 16) | (USHORT)(code)))
#define ERRORIDERROR(id) ((USHORT)(id))
#define ERRORIDSEV(id) ((USHORT)(((ULONG)(id)) >> 16))

#define PMERR_INVALID_HWND 0x1001
#define PMERR_INVALID_HMQ 0x1002
#define PMERR_PARAMETER_OUT_OF_RANGE 0x1003
#define PMERR_RESOURCE_NOT_FOUND 0x100A
#define PMERR_INVALID_STRING_PARM 0x100B
#define PMERR_INVALID_FLAG 0x1019
#define PMERR_INVALID_PARAMETER 0x1208
#define PMERR_NO_MSG_QUEUE 0x1036
#define PMERR_NOT_IN_A_PM_SESSION 0x1016
#define PMERR_MSG_QUEUE_ALREADY_EXISTS 0x100D
#define PMERR_WINDOW_NOT_OWNED 0x1058
#define PMERR_NO_SPACE 0x1015

// ---------------------------------------------------------------------------
// Calls
// ---------------------------------------------------------------------------

// Anchor blocks and message queues. Every thread that uses the Presentation
// Manager calls WinInitialize and WinCreateMsgQueue first; one queue a thread.
HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
ERRORID WinGetLastError(HAB hab);

// Messages. WinSendMsg to a window of the calling thread calls its procedure;
// to a window of another thread it waits until that thread has handled it,
// handling meanwhile whatever other threads send to the caller.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast,
                ULONG fl);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);

// Windows.
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                     LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                     PVOID pPresParams);
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flClientStyle, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);  // QWS_ID (-1): the window's id
#define QWS_ID (-1)
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
HWND WinQueryActiveWindow(HWND hwndDesktop);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus);
HWND WinQueryFocus(HWND hwndDesktop);
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
#define WinEnableControl(hwndDlg, id, fEnable) WinEnableWindow(WinWindowFromID((hwndDlg), (id)), (fEnable))

// Dialogs from the program's resources (hmod NULLHANDLE).
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
ULONG WinProcessDlg(HWND hwndDlg);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);

// Message boxes; a null caption gives the system's default title "Error".
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);

// Pointers (icons) from the program's resources.
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);
BOOL WinDestroyPointer(HPOINTER hptr);

// The run-time library's thread start (as in the OS/2 C libraries): runs
// start(arg) on a new thread with the given stack size and returns the thread
// id, or -1. The stack pointer argument is ignored. Threads started here count
// as busy for the response-file player until they wait for input.
int _beginthread(void (*start)(void*), void* stack, unsigned stack_size, void* arg);

// ---------------------------------------------------------------------------
// Resources compiled into the program
// ---------------------------------------------------------------------------
//
// A program defines its dialog templates as plain records and registers them,
// with its bitmaps and pointers, before it calls WinDlgBox or WinLoadPointer:
//
//   static const CTLDEF prompt_controls[] = {
//     {WC_BUTTON, 265, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE,
//      5, 5, 38, 12, "Yes", "9.WarpSans Bold", nullptr},
//     {WC_STATIC, 270, SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK | WS_VISIBLE,
//      8, 21, 161, 35, "", "9.WarpSans", nullptr},
//   };
//   static const DLGDEF prompt_dialog = {
//     269, FS_DLGBORDER | WS_CLIPSIBLINGS | WS_SAVEBITS | WS_VISIBLE, FCF_TITLEBAR,
//     182, 151, 178, 62, "Installer", "10.System Proportional",
//     prompt_controls, sizeof prompt_controls / sizeof prompt_controls[0]};
//   static PmResource prompt_resource(prompt_dialog);          // registers it
//   static PmResource side_picture(RT_BITMAP, 316, bmp_bytes, sizeof bmp_bytes);
//
// Static PmResource objects register themselves when the program starts. The
// linker drops object files of a static library that nothing refers to, so a
// library holding only such objects must be linked whole (CMake:
// $<LINK_LIBRARY:WHOLE_ARCHIVE,kx_resources>) or be an OBJECT library.
//
// Positions and sizes are dialog units: x, y of the lower left corner
// relative to the dialog frame (origin bottom left, y upward), then width and
// height. One horizontal unit is 1/4 and one vertical unit 1/8 of the dialog
// font's average character cell; with the dialog font "10.System
// Proportional" (6 x 16 pixels) that is
//     pixels_x = units_x * 3 / 2      pixels_y = units_y * 2
// rounded toward zero (PmDlgUnitsToPixels). A 67 x 138 unit bitmap static is
// thus 100 x 276 pixels.
//
// Control data (pCtlData): ENTRYFDATA for an entry field (text limit),
// SLDCDATA for a slider (scales); other classes take none. A bitmap static
// (SS_BITMAP) shows the bitmap named by its text "#N", or, without such a
// text, the bitmap whose id equals the control's id.
//
// Bitmaps and pointers are files in the OS/2 2.x bitmap file format
// (BITMAPFILEHEADER2 "BM" with a 64-byte BITMAPINFOHEADER2, 1, 4, 8 or 24 bits
// per pixel, uncompressed, palette of RGB2 entries, rows bottom-up padded to
// 4 bytes); a pointer is drawn from the same format, its bottom-left pixel's
// colour counting as transparent.

#define RT_POINTER 1
#define RT_BITMAP 2
#define RT_DIALOG 4

typedef struct _CTLDEF {
  PCSZ pszClass;     // WC_* or the name of a class registered with WinRegisterClass
  ULONG id;
  ULONG flStyle;     // WS_* | class styles (BS_*, SS_* | DT_*, ES_*, CBS_*, CCS_*, SLS_*, MLS_*)
  SHORT x, y, cx, cy;  // dialog units
  PCSZ pszText;      // null = empty
  PCSZ pszFont;      // "9.WarpSans Bold"; null = the dialog's font
  const void* pCtlData;
} CTLDEF, *PCTLDEF;

typedef struct _DLGDEF {
  ULONG id;             // template id (WinDlgBox idDlg)
  ULONG flStyle;        // frame style: WS_* | FS_*
  ULONG flCreateFlags;  // frame creation flags: FCF_*
  SHORT x, y, cx, cy;   // dialog units, relative to the owner (the screen for HWND_DESKTOP)
  PCSZ pszTitle;
  PCSZ pszFont;         // dialog font; null = "10.System Proportional"
  const CTLDEF* aCtl;
  ULONG cCtl;
} DLGDEF, *PDLGDEF;

// Registration: the data must live as long as the program (static storage).
// A second registration of the same type and id replaces the first. Returns
// FALSE for a null or malformed resource.
BOOL PmRegisterDialog(const DLGDEF* pdlg);
BOOL PmRegisterResource(ULONG type, ULONG id, const void* pData, ULONG cbData);
const DLGDEF* PmQueryDialog(ULONG id);

// Dialog units to pixels, as the dialog manager converts template values.
LONG PmDlgUnitsToPixelsX(LONG units);
LONG PmDlgUnitsToPixelsY(LONG units);

#ifdef __cplusplus
// Registers a resource when the program starts (static object in a
// resource .cpp file).
class PmResource {
 public:
  explicit PmResource(const DLGDEF& dlg) { PmRegisterDialog(&dlg); }
  PmResource(ULONG type, ULONG id, const void* data, size_t size) {
    PmRegisterResource(type, id, data, (ULONG)size);
  }
};
#endif
