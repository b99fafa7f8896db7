#!/usr/bin/env python3
"""Reads what a release needs to know of a 32-bit PE file: link time, header checksum (stored and
recomputed), the version resource and the manifest's version, the Authenticode signature's place, the
hardening flags a scanner looks at, and where two builds differ.

usage: pe_info.py facts EXE              JSON: time stamp, checksum, versions, signature, hardening
       pe_info.py check EXE VERSION EPOCH [FOLDER...]
                                         fails unless EXE is an unsigned, hardened release of VERSION
                                         (version resource and manifest) linked at EPOCH that names none
                                         of the FOLDERs (the build machine's)
       pe_info.py unsigned SIGNED OUT    OUT = SIGNED without its signature: the bytes that were signed
       pe_info.py diff A B               differing bytes per section (why two builds are not identical)

Every read is bounds-checked: a malformed file gives a PeError with the offset, never a wrong answer.
"""
import json
import re
import struct
import sys

RT_VERSION = 16
RT_MANIFEST = 24
DIR_RESOURCE = 2
DIR_SECURITY = 4
DIR_BASERELOC = 5
DIR_LOAD_CONFIG = 10

# IMAGE_FILE_HEADER.Characteristics and IMAGE_OPTIONAL_HEADER.DllCharacteristics bits.
FILE_RELOCS_STRIPPED = 0x0001
DLL_DYNAMIC_BASE = 0x0040
DLL_FORCE_INTEGRITY = 0x0080
DLL_NX_COMPAT = 0x0100
DLL_NO_SEH = 0x0400
DLL_GUARD_CF = 0x4000
# Section flags.
SCN_MEM_SHARED = 0x10000000
SCN_MEM_EXECUTE = 0x20000000
SCN_MEM_WRITE = 0x80000000
MAX_RESOURCE_DEPTH = 3  # type, name, language


class PeError(Exception):
    pass


def _unpack(fmt, data, offset):
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise PeError('read of %d bytes at 0x%x passes the end (0x%x)' % (size, offset, len(data)))
    return struct.unpack_from(fmt, data, offset)


class Pe:
    def __init__(self, data):
        self.data = data
        if data[:2] != b'MZ':
            raise PeError('no MZ header')
        self.pe = _unpack('<I', data, 0x3C)[0]
        if data[self.pe:self.pe + 4] != b'PE\0\0':
            raise PeError('no PE signature at 0x%x' % self.pe)
        self.sections_count, self.timestamp = _unpack('<HI', data, self.pe + 6)
        optional_size, self.characteristics = _unpack('<HH', data, self.pe + 20)
        self.optional = self.pe + 24
        if _unpack('<H', data, self.optional)[0] != 0x10B:
            raise PeError('not a PE32 (32-bit) optional header')
        self.checksum_offset = self.optional + 64
        self.checksum = _unpack('<I', data, self.checksum_offset)[0]
        self.dll_characteristics = _unpack('<H', data, self.optional + 70)[0]
        directories = _unpack('<I', data, self.optional + 92)[0]
        self.directories_offset = self.optional + 96
        self.directories = [_unpack('<II', data, self.directories_offset + 8 * i) for i in range(min(directories, 16))]
        self.sections = []
        self.section_flags = {}
        table = self.optional + optional_size
        for i in range(self.sections_count):
            entry = table + 40 * i
            name = _unpack('8s', data, entry)[0].rstrip(b'\0').decode('ascii', 'replace')
            virtual_size, rva, raw_size, raw_offset = _unpack('<IIII', data, entry + 8)
            self.sections.append((name, rva, virtual_size, raw_offset, raw_size))
            self.section_flags[name] = _unpack('<I', data, entry + 36)[0]
        self.headers_end = table + 40 * self.sections_count

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def offset_of_rva(self, rva):
        for _name, start, virtual_size, raw_offset, raw_size in self.sections:
            if start <= rva < start + max(virtual_size, raw_size):
                if rva - start >= raw_size:
                    raise PeError('RVA 0x%x lies in uninitialised data' % rva)
                return raw_offset + rva - start
        raise PeError('RVA 0x%x lies in no section' % rva)

    def section_of_offset(self, offset):
        if offset < self.headers_end:
            return 'headers'
        for name, _rva, _vsize, raw_offset, raw_size in self.sections:
            if raw_offset <= offset < raw_offset + raw_size:
                return name
        security_offset, security_size = self.directory(DIR_SECURITY)
        if security_size and security_offset <= offset < security_offset + security_size:
            return 'signature'
        return 'outside sections'

    # --- resources ---------------------------------------------------------------------------------

    def _resource_entries(self, table_offset, depth):
        if depth > MAX_RESOURCE_DEPTH:
            raise PeError('resource tree deeper than %d' % MAX_RESOURCE_DEPTH)
        named, ids = _unpack('<HH', self.data, table_offset + 12)
        for i in range(named + ids):
            name, target = _unpack('<II', self.data, table_offset + 16 + 8 * i)
            yield name, target, depth

    def resources(self, type_id):
        """(name id, language, bytes) of every resource of `type_id`."""
        rva, size = self.directory(DIR_RESOURCE)
        if not size:
            return []
        base = self.offset_of_rva(rva)
        found = []
        for type_name, type_target, _ in self._resource_entries(base, 1):
            if type_name != type_id or not type_target & 0x80000000:
                continue
            for name, name_target, _ in self._resource_entries(base + (type_target & 0x7FFFFFFF), 2):
                if not name_target & 0x80000000:
                    continue
                for language, leaf, _ in self._resource_entries(base + (name_target & 0x7FFFFFFF), 3):
                    if leaf & 0x80000000:
                        raise PeError('resource tree deeper than %d' % MAX_RESOURCE_DEPTH)
                    data_rva, data_size = _unpack('<II', self.data, base + leaf)
                    offset = self.offset_of_rva(data_rva)
                    if offset + data_size > len(self.data):
                        raise PeError('resource data passes the end of the file')
                    found.append((name, language, self.data[offset:offset + data_size]))
        return found

    def version(self):
        """{'file': 'a.b.c.d', 'product': ..., 'strings': {key: value}} of the first version resource."""
        blocks = self.resources(RT_VERSION)
        if not blocks:
            return None
        return parse_version_info(blocks[0][2])

    def manifest_version(self):
        """The version of the manifest's own assemblyIdentity (not of the assemblies it depends on)."""
        blocks = self.resources(RT_MANIFEST)
        if not blocks:
            return None
        text = blocks[0][2].decode('utf-8', 'replace')
        text = re.sub(r'<dependency>.*?</dependency>', '', text, flags=re.S)
        identity = re.search(r'<assemblyIdentity\b[^>]*>', text)
        version = identity and re.search(r'\bversion="([^"]*)"', identity.group(0))
        return version.group(1) if version else None

    # --- hardening ---------------------------------------------------------------------------------

    def hardening(self):
        """The protections a binary scanner checks, as this file declares them."""
        relocations = self.directory(DIR_BASERELOC)[1]
        load_config = self.directory(DIR_LOAD_CONFIG)[1]
        return {
            'dynamic_base': bool(self.dll_characteristics & DLL_DYNAMIC_BASE),
            'relocations': bool(relocations) and not self.characteristics & FILE_RELOCS_STRIPPED,
            'nx_compat': bool(self.dll_characteristics & DLL_NX_COMPAT),
            'no_seh': bool(self.dll_characteristics & DLL_NO_SEH),
            'control_flow_guard': bool(self.dll_characteristics & DLL_GUARD_CF),
            'load_config': bool(load_config),
            'writable_and_executable': sorted(n for n, f in self.section_flags.items()
                                              if f & SCN_MEM_WRITE and f & SCN_MEM_EXECUTE),
            'shared_writable': sorted(n for n, f in self.section_flags.items() if f & SCN_MEM_WRITE and f & SCN_MEM_SHARED),
        }

    # --- checksum and signature --------------------------------------------------------------------

    def computed_checksum(self):
        return pe_checksum(self.data, self.checksum_offset)

    def signature_range(self):
        offset, size = self.directory(DIR_SECURITY)  # a file offset, not an RVA
        return (offset, size) if size else None


def pe_checksum(data, checksum_offset):
    """The header checksum as the loader and the image tools compute it: the 16-bit one's-complement
    style sum of the file (its own field counted as zero) plus the file's length."""
    padded = data + b'\0' * (len(data) & 1)
    words = struct.unpack_from('<%dH' % (len(padded) // 2), padded)
    skip = checksum_offset // 2
    # Folding the carries once at the end gives the same sum as folding after every word.
    total = sum(words) - sum(words[skip:skip + 2])
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def _utf16z(data, offset, end):
    text = []
    while offset + 2 <= end:
        (unit,) = _unpack('<H', data, offset)
        offset += 2
        if unit == 0:
            return ''.join(text), offset
        text.append(chr(unit))
    raise PeError('unterminated text in the version resource')


def _align4(offset):
    return (offset + 3) & ~3


def _version_node(data, offset, end, depth):
    """One VS_VERSIONINFO-style node: (key, value bytes or text, children, next offset)."""
    if depth > 4:
        raise PeError('version resource nested deeper than 4')
    length, value_length, value_type = _unpack('<HHH', data, offset)
    node_end = offset + length
    if length < 6 or node_end > end:
        raise PeError('version resource node of %d bytes at 0x%x does not fit' % (length, offset))
    key, cursor = _utf16z(data, offset + 6, node_end)
    cursor = _align4(cursor)
    if value_type == 1:  # text, value_length counts UTF-16 units
        value, _ = _utf16z(data, cursor, node_end) if value_length else ('', cursor)
        cursor += value_length * 2
    else:
        value = data[cursor:cursor + value_length]
        cursor += value_length
    children = []
    cursor = _align4(cursor)
    while cursor + 6 <= node_end:
        child = _version_node(data, cursor, node_end, depth + 1)
        children.append(child[:3])
        if child[3] <= cursor:
            break
        cursor = _align4(child[3])
    return key, value, children, node_end


def parse_version_info(data):
    key, value, children, _ = _version_node(data, 0, len(data), 0)
    if key != 'VS_VERSION_INFO' or len(value) < 52:
        raise PeError('not a VS_VERSION_INFO block')
    signature, _struct_version, fms, fls, pms, pls = struct.unpack_from('<IIIIII', value, 0)
    if signature != 0xFEEF04BD:
        raise PeError('VS_FIXEDFILEINFO signature missing')

    def dotted(ms, ls):
        return '%d.%d.%d.%d' % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    strings = {}
    for child_key, _child_value, tables in children:
        if child_key != 'StringFileInfo':
            continue
        for _table_key, _table_value, entries in tables:
            for entry_key, entry_value, _ in entries:
                strings[entry_key] = entry_value
    return {'file': dotted(fms, fls), 'product': dotted(pms, pls), 'strings': strings}


def facts(data):
    pe = Pe(data)
    signature = pe.signature_range()
    result = {
        'timestamp': pe.timestamp,
        'checksum': pe.checksum,
        'computed_checksum': pe.computed_checksum(),
        'signed': bool(signature),
        'version': pe.version(),
        'manifest_version': pe.manifest_version(),
        'hardening': pe.hardening(),
    }
    return result


def release_faults(facts_of_file, version, epoch):
    """What keeps a file with these facts from being the unsigned release of `version` made at
    `epoch`: one text per fault, none when it is."""
    faults = []
    v = facts_of_file['version'] or {}
    strings = v.get('strings', {})
    found = {'FILEVERSION': v.get('file'), 'PRODUCTVERSION': v.get('product'),
             'FileVersion': strings.get('FileVersion'), 'ProductVersion': strings.get('ProductVersion')}
    for key, value in found.items():
        if value != version:
            faults.append('%s is %s, VERSION says %s' % (key, value, version))
    if facts_of_file.get('manifest_version') != version:
        faults.append('the manifest\'s assemblyIdentity version is %s, VERSION says %s'
                      % (facts_of_file.get('manifest_version'), version))
    faults += hardening_faults(facts_of_file.get('hardening') or {})
    if facts_of_file['timestamp'] != epoch:
        faults.append('link time %d is not the commit\'s %d' % (facts_of_file['timestamp'], epoch))
    if facts_of_file['checksum'] != facts_of_file['computed_checksum']:
        faults.append('header checksum %#x, computed %#x' % (facts_of_file['checksum'],
                                                             facts_of_file['computed_checksum']))
    if facts_of_file['signed']:
        faults.append('the file is signed already')
    return faults


def hardening_faults(hardening):
    """What a scanner would hold against a 32-bit executable with these protections: ASLR needs the
    dynamic-base flag and the relocations to move the image; data must not be executable (NX) and no
    section both writable and executable, nor writable and shared between processes; structured
    exception handlers must not be callable from a forged chain (no handler in the image at all: the
    NO_SEH flag, as GNU ld cannot write a SafeSEH table)."""
    faults = []
    for key, text in (('dynamic_base', 'not marked for address space layout randomisation (DYNAMIC_BASE)'),
                      ('relocations', 'without relocations, so it cannot be moved (ASLR)'),
                      ('nx_compat', 'not marked compatible with data execution prevention (NX_COMPAT)'),
                      ('no_seh', 'neither SafeSEH nor NO_SEH: any handler address in the image can be called')):
        if not hardening.get(key):
            faults.append(text)
    for key, text in (('writable_and_executable', 'writable and executable'), ('shared_writable', 'writable and shared')):
        if hardening.get(key):
            faults.append('sections %s: %s' % (text, ', '.join(hardening[key])))
    return faults


def leaked_paths(data, folders):
    """The folders that appear in `data` as narrow or UTF-16 text."""
    return sorted({f for f in folders if f and (f.encode() in data or f.encode('utf-16-le') in data)})


def unsigned(data):
    """The file as it was before osslsigncode appended its certificate table: cut at the table, the
    directory entry cleared and the checksum computed again."""
    pe = Pe(data)
    signature = pe.signature_range()
    if not signature:
        raise PeError('the file carries no signature')
    offset, size = signature
    if offset + size != len(data):
        raise PeError('the certificate table is not at the end of the file')
    out = bytearray(data[:offset])
    # A signer pads the file to 8 bytes before the table; the linker's file alignment (512) means an
    # unsigned file never needed it, so there is nothing to take back here.
    struct.pack_into('<II', out, pe.directories_offset + 8 * DIR_SECURITY, 0, 0)
    struct.pack_into('<I', out, pe.checksum_offset, pe_checksum(bytes(out), pe.checksum_offset))
    return bytes(out)


def diff(a, b):
    """{section: differing bytes} between two builds (by the first file's layout), and the sizes."""
    pe = Pe(a)
    counts = {}
    block = 4096
    for start in range(0, min(len(a), len(b)), block):
        if a[start:start + block] == b[start:start + block]:
            continue
        for i in range(start, min(start + block, len(a), len(b))):
            if a[i] != b[i]:
                where = pe.section_of_offset(i)
                counts[where] = counts.get(where, 0) + 1
    if len(a) != len(b):
        counts['length'] = abs(len(a) - len(b))
    return counts


def main(argv):
    if len(argv) >= 2 and argv[0] == 'facts':
        with open(argv[1], 'rb') as f:
            print(json.dumps(facts(f.read()), indent=1, sort_keys=True))
    elif len(argv) >= 4 and argv[0] == 'check':
        with open(argv[1], 'rb') as f:
            data = f.read()
        faults = release_faults(facts(data), argv[2], int(argv[3]))
        faults += ['%s appears in the file' % p for p in leaked_paths(data, argv[4:])]
        for fault in faults:
            print('pe_info: %s: %s' % (argv[1], fault), file=sys.stderr)
        return 1 if faults else 0
    elif len(argv) == 3 and argv[0] == 'unsigned':
        with open(argv[1], 'rb') as f:
            data = unsigned(f.read())
        with open(argv[2], 'wb') as f:
            f.write(data)
    elif len(argv) == 3 and argv[0] == 'diff':
        with open(argv[1], 'rb') as f, open(argv[2], 'rb') as g:
            counts = diff(f.read(), g.read())
        for where, count in sorted(counts.items()):
            print('%-18s %8d bytes differ' % (where, count))
        return 1 if counts else 0
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main(sys.argv[1:]))
    except PeError as error:
        sys.exit('pe_info: %s' % error)
