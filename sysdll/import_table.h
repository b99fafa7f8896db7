/* One table per system DLL that the program reaches through generated call thunks instead of the
   import table (tools/gen_import_thunks.py). Plain C: the generated tables are C files.
   Written by bindSystemImports before any thread starts, or by the first call of a thunk. */
#pragma once
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VeltroImportTable {
  const wchar_t* dllName;             /* file name in the system folder */
  const char* const* functionNames;   /* names for GetProcAddress */
  void** bound;                       /* where thunk k jumps; a resolver stub until bound */
  unsigned count;
  int bindAtStart;                    /* 0: left to the first call ("on-first-call" in the list) */
} VeltroImportTable;

/* Called by a thunk's resolver stub on its first call: returns the function's address, or ends the
   process with a message naming the DLL and the function when the system folder lacks them. */
void* veltro_resolve_import(const VeltroImportTable* table, unsigned index);

#ifdef __cplusplus
}
#endif
