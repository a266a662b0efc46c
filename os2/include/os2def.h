// Base types of the OS/2 programming interface, with the toolkit's names.
// OS/2 is a 32-bit system: ULONG and friends are 32 bits wide, pointers are
// not (we run 64-bit), so handle types that carry pointers are pointer-sized.
#pragma once

#include <cstdint>


typedef uint32_t ULONG;
typedef ULONG* PULONG;
typedef int32_t LONG;
typedef LONG* PLONG;
typedef uint16_t USHORT;
typedef USHORT* PUSHORT;
typedef int16_t SHORT;
typedef SHORT* PSHORT;
typedef uint8_t UCHAR;
typedef UCHAR* PUCHAR;
typedef uint8_t BYTE;
typedef BYTE* PBYTE;
typedef char CHAR;
typedef CHAR* PCH;
typedef char* PSZ;
typedef const char* PCSZ;
typedef void VOID;
typedef void* PVOID;
typedef ULONG BOOL;
typedef BOOL* PBOOL;
typedef ULONG APIRET;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULLHANDLE
#define NULLHANDLE 0
#endif

typedef ULONG LHANDLE;
typedef LHANDLE HFILE;
typedef HFILE* PHFILE;
typedef LHANDLE HDIR;
typedef HDIR* PHDIR;
typedef LHANDLE HQUEUE;
typedef HQUEUE* PHQUEUE;
typedef LHANDLE HMODULE;
typedef HMODULE* PHMODULE;
typedef LHANDLE PID;
typedef PID* PPID;
typedef LHANDLE TID;
typedef TID* PTID;

// Presentation Manager handles and message parameters. MPARAM/MRESULT carry
// pointers as well as packed words, so they are pointer-sized.
typedef LHANDLE HWND;
typedef HWND* PHWND;
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HPOINTER;
typedef PVOID MPARAM;
typedef MPARAM* PMPARAM;
typedef PVOID MRESULT;
typedef MRESULT* PMRESULT;
typedef LONG ERRORID;

// Packing and unpacking of message parameters, as the toolkit's macros do.
#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMHWND(h) ((MPARAM)(uintptr_t)(h))
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) ((MPARAM)(uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define PVOIDFROMMP(mp) ((PVOID)(mp))
#define HWNDFROMMP(mp) ((HWND)(uintptr_t)(mp))
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))
#define SHORT1FROMMP(mp) ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)(((uintptr_t)(mp)) >> 16))
#define MRFROMP(p) ((MRESULT)(p))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) ((MRESULT)(uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define LONGFROMMR(mr) ((ULONG)(uintptr_t)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uintptr_t)(mr))
#define SHORT2FROMMR(mr) ((USHORT)(((uintptr_t)(mr)) >> 16))
#define MAKELONG(l, h) ((ULONG)(((USHORT)(l)) | ((ULONG)((USHORT)(h))) << 16))
#define LOUSHORT(l) ((USHORT)(l))
#define HIUSHORT(l) ((USHORT)(((ULONG)(l)) >> 16))

#define CCHMAXPATH 260
#define CCHMAXPATHCOMP 256

// Control Program additions.
typedef PVOID* PPVOID;
typedef ULONG BOOL32;
typedef LHANDLE HEV;
typedef HEV* PHEV;
