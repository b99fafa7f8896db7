"""Packs a staged folder into a 7z archive (LZMA2) whose bytes depend only on the names and contents of
the staged files: not on when they were written, the umask, the order the file system lists them in or
the number of cores of the build machine. Two builds of one commit then embed the same archive.

Used by the skin and fonts archive builders (tools/skin_build.py, tools/fonts_build.py).
"""
import os
import subprocess

# Modes written into the archive's attributes (7-Zip keeps the Unix mode beside the Windows bits).
DIR_MODE = 0o755
FILE_MODE = 0o644


def staged_entries(stage):
    """Every folder and file below `stage`, as sorted '/'-separated relative paths."""
    entries = []
    for root, dirs, files in os.walk(stage):
        for name in dirs + files:
            entries.append(os.path.relpath(os.path.join(root, name), stage).replace(os.sep, '/'))
    return sorted(entries)


def normalise_modes(stage, entries):
    for entry in entries:
        path = os.path.join(stage, entry)
        if os.path.islink(path):
            raise ValueError('%s: a link has no place in an embedded archive' % path)
        os.chmod(path, DIR_MODE if os.path.isdir(path) else FILE_MODE)


def pack(sevenzip, stage, out, names=None, solid=True, blocks=None):
    """Writes `out` from `names` (relative paths; default: everything below `stage`), replacing an
    older archive. `blocks`, when given instead, is a list of name lists, each packed as a solid block
    of its own in that order (each 7-Zip call adds the files it names as a new block), so that a reader
    that needs one file decodes only its block."""
    if blocks is not None:
        groups = [sorted(block) for block in blocks]
    else:
        groups = [sorted(names) if names is not None else staged_entries(stage)]
    normalise_modes(stage, sorted(e for group in groups for e in group))
    out = os.path.abspath(out)
    if os.path.exists(out):
        os.remove(out)
    list_file = out + '.list'
    # No modification, creation or access times (-mt?=off); one compression thread, because the
    # multi-threaded LZMA2 encoder cuts large inputs into blocks by the thread count; no recursion
    # beyond the listed names, so the list is the whole content.
    for entries in groups:
        with open(list_file, 'w', encoding='utf-8', newline='\n') as f:
            f.write(''.join(e + '\n' for e in entries))
        command = [sevenzip, 'a', '-t7z', '-m0=LZMA2', '-mx=9', '-mmt=1', '-mtm=off', '-mtc=off', '-mta=off',
                   '-ms=on' if solid else '-ms=off', '-r-', '-scsUTF-8', '-bd', '-bso0', out, '@' + list_file]
        try:
            subprocess.check_call(command, cwd=stage)
        finally:
            os.remove(list_file)
