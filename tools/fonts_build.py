"""Builds the fonts archive: subsets Debian's Noto fonts to the characters that the skin's texts use,
names them as the installer expects and packs them into a 7z archive of two solid blocks (CJK faces;
Latin, Cyrillic, Vietnamese and Arabic faces).

  NotoSans-Regular.otf    Noto Sans CJK (all CJK, kana and hangul of the texts, plus Latin), family "Veltro Sans CJK"
  Roboto-Regular.otf      Noto Sans + Noto Sans Arabic (Latin, Cyrillic, Vietnamese, Arabic), family "Veltro Sans"
  NanumGothic.otf         Noto Sans CJK KR (hangul texts), family "Veltro Sans KR"
  ShentoxTRIAL-*.otf      Latin-only cuts of Noto Sans / Noto Sans Display, family "Veltro Display"

The families carry names of their own so that a font of the same name installed on the system
(Noto Sans, Roboto) can never take the place of the private subset.

usage: fonts_build.py --skin skin/ --stage DIR --out fonts.7z --sevenzip 7z

Beside the archive, fonts.provenance.json says which Debian font (file and collection index) each
shipped font was cut from: the bill of materials names the fonts by their source families.
"""
import argparse
import json
import os
import shutil
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import archive_7z  # noqa: E402

NOTO = '/usr/share/fonts/truetype/noto/'
CJK = '/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc'
CJK_INDEX = {'sc': 2, 'kr': 1}


def text_chars(skin):
    """Every character of the skin's texts and layouts, plus printable ASCII and a few symbols."""
    chars = set(chr(c) for c in range(0x20, 0x7F))
    chars.update('…“”‘’–—·•©®™：（）、。，！？％')
    for root, _dirs, files in os.walk(skin):
        for name in files:
            if name.endswith(('.tsv', '.xml')):
                with open(os.path.join(root, name), encoding='utf-8') as f:
                    chars.update(f.read())
    return {c for c in chars if ord(c) >= 0x20}


def is_cjk(c):
    o = ord(c)
    return (0x2E80 <= o <= 0x9FFF or 0xAC00 <= o <= 0xD7AF or 0x1100 <= o <= 0x11FF or 0x3130 <= o <= 0x318F
            or 0xF900 <= o <= 0xFAFF or 0xFF00 <= o <= 0xFFEF or 0x3000 <= o <= 0x303F)


def is_hangul(c):
    o = ord(c)
    return 0xAC00 <= o <= 0xD7AF or 0x1100 <= o <= 0x11FF or 0x3130 <= o <= 0x318F


def subset_font(font, chars, layout=True):
    font.recalcTimestamp = False  # see save()
    options = subset.Options()
    options.hinting = False
    # Names: family, style, version and the copyright and licence records, in English only.
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    options.name_languages = [0x409]
    options.notdef_outline = True
    # fontTools' default layout features are the ones text shaping uses (ligatures, kerning, marks,
    # Arabic joining forms, vertical forms); the rest (alternates such as 'aalt', historical and
    # regional forms) only pulled in glyphs that no text of ours ever shows.
    # Flat CFF charstrings compress better in the solid archive than subroutines do.
    options.desubroutinize = True
    if not layout:
        # The CJK faces draw Han, kana and precomposed hangul, which Windows renders straight from the
        # character map: no OpenType layout is applied to them and no text of ours is laid out
        # vertically, so the layout and vertical-metrics tables are dead weight.
        options.drop_tables += ['GSUB', 'GPOS', 'GDEF', 'BASE', 'JSTF', 'vhea', 'vmtx', 'VORG']
    sub = subset.Subsetter(options)
    sub.populate(unicodes=[ord(c) for c in chars])
    sub.subset(font)
    return font


# Characters the program itself composes around the translated texts, in every language (the game
# download line: "Downloading Puzzle (1/2)：12M / 380M"). Every font a language registers must draw them.
COMPOSED_FULL_WIDTH = {0xFF1A: ':'}


def add_full_width_forms(font):
    """Draws each full-width form of COMPOSED_FULL_WIDTH that a TrueType font lacks with the font's own
    ASCII character, centred in a full-width advance (one em): the Latin faces have no full-width forms
    of their own, and a missing one shows as a box."""
    from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent
    cmap = font.getBestCmap()
    em = font['head'].unitsPerEm
    for code, ascii_char in sorted(COMPOSED_FULL_WIDTH.items()):
        if code in cmap or ord(ascii_char) not in cmap:
            continue
        base = cmap[ord(ascii_char)]
        advance, lsb = font['hmtx'][base]
        component = GlyphComponent()
        component.glyphName = base
        component.x = (em - advance) // 2
        component.y = 0
        component.flags = 0x4  # ROUND_XY_TO_GRID
        glyph = Glyph()
        glyph.numberOfContours = -1
        glyph.components = [component]
        name = 'uni%04X' % code
        font.setGlyphOrder(font.getGlyphOrder() + [name])
        font['glyf'][name] = glyph
        font['hmtx'][name] = (em, lsb + component.x)
        for table in font['cmap'].tables:
            if table.isUnicode():
                table.cmap[code] = name


def rename(font, family, style, weight):
    full = family if style == 'Regular' else '%s %s' % (family, style)
    ps = (family + '-' + style).replace(' ', '')
    name = font['name']
    name.names = [r for r in name.names if r.nameID not in (1, 2, 3, 4, 6, 16, 17)]
    for nid, value in ((1, family), (2, style), (3, ps + ';subset'), (4, full), (6, ps)):
        name.setName(value, nid, 3, 1, 0x409)
        name.setName(value, nid, 1, 0, 0)
    font['OS/2'].usWeightClass = weight
    if 'CFF ' in font:
        cff = font['CFF '].cff
        top = cff.topDictIndex[0]
        top.FamilyName = family
        top.FullName = full
        cff.fontNames = [ps]


def save(font, path):
    # The subset keeps the modification time of the font it comes from: stamping the time of the
    # build would make every build's fonts, digests and archive differ.
    font.recalcTimestamp = False
    font.save(path)
    return os.path.getsize(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--skin', required=True)
    parser.add_argument('--stage', required=True)
    parser.add_argument('--out', required=True)
    parser.add_argument('--sevenzip', required=True)
    args = parser.parse_args()

    chars = text_chars(args.skin)
    cjk = {c for c in chars if is_cjk(c)}
    arabic = {c for c in chars if 0x0600 <= ord(c) <= 0x06FF or 0xFB50 <= ord(c) <= 0xFEFF or ord(c) in (0x200C, 0x200D)}
    thai = {c for c in chars if 0x0E00 <= ord(c) <= 0x0E7F}  # Thai uses the system font
    latin = {c for c in chars if not is_cjk(c)} - arabic - thai
    ascii_latin = {c for c in latin if ord(c) < 0x250}

    if os.path.isdir(args.stage):
        shutil.rmtree(args.stage)
    os.makedirs(args.stage)
    sizes = {}
    provenance = {  # shipped font -> [[Debian font file, index in its collection], ...]
        'NotoSans-Regular.otf': [[CJK, CJK_INDEX['sc']]],
        'NanumGothic.otf': [[CJK, CJK_INDEX['kr']]],
        'Roboto-Regular.otf': [[NOTO + 'NotoSans-Regular.ttf', 0]],
    }

    f = subset_font(TTFont(CJK, fontNumber=CJK_INDEX['sc']), cjk | ascii_latin, layout=False)
    rename(f, 'Veltro Sans CJK', 'Regular', 400)
    sizes['NotoSans-Regular.otf'] = save(f, os.path.join(args.stage, 'NotoSans-Regular.otf'))

    f = subset_font(TTFont(CJK, fontNumber=CJK_INDEX['kr']), {c for c in cjk if is_hangul(c)} | ascii_latin,
                    layout=False)
    rename(f, 'Veltro Sans KR', 'Regular', 400)
    sizes['NanumGothic.otf'] = save(f, os.path.join(args.stage, 'NanumGothic.otf'))

    base = subset_font(TTFont(NOTO + 'NotoSans-Regular.ttf'), latin)
    try:
        from fontTools import merge
        arabic_path = os.path.join(args.stage, 'arabic.tmp.ttf')
        latin_path = os.path.join(args.stage, 'latin.tmp.ttf')
        subset_font(TTFont(NOTO + 'NotoSansArabic-Regular.ttf'), arabic).save(arabic_path)
        base.save(latin_path)
        merged = merge.Merger().merge([latin_path, arabic_path])
        # The merger stamps the current time; the merged font keeps the Latin font's times.
        merged['head'].created, merged['head'].modified = base['head'].created, base['head'].modified
        os.remove(arabic_path)
        os.remove(latin_path)
        base = merged
        provenance['Roboto-Regular.otf'].append([NOTO + 'NotoSansArabic-Regular.ttf', 0])
    except Exception as error:  # the Latin font alone still serves every other language
        print('fonts_build: Arabic glyphs not merged: %s' % error, file=sys.stderr)
    add_full_width_forms(base)
    rename(base, 'Veltro Sans', 'Regular', 400)
    sizes['Roboto-Regular.otf'] = save(base, os.path.join(args.stage, 'Roboto-Regular.otf'))

    cuts = [('ShentoxTRIAL-Rg.otf', 'NotoSans-Regular.ttf', 'Regular', 400),
            ('ShentoxTRIAL-Md.otf', 'NotoSansDisplay-Regular.ttf', 'Medium', 500),
            ('ShentoxTRIAL-SmBd.otf', 'NotoSans-Bold.ttf', 'SemiBold', 600),
            ('ShentoxTRIAL-Th.otf', 'NotoSansDisplay-Regular.ttf', 'Thin', 100)]
    for out, source, style, weight in cuts:
        f = subset_font(TTFont(NOTO + source), ascii_latin)
        rename(f, 'Veltro Display', style, weight)
        sizes[out] = save(f, os.path.join(args.stage, out))
        provenance[out] = [[NOTO + source, 0]]

    # Two solid blocks, one per script family: start-up decodes only the block of the one font it
    # registers (about half of the archive), and the faces that share outlines still compress together
    # (the split costs about 400 bytes).
    cjk_faces = ['NanumGothic.otf', 'NotoSans-Regular.otf']
    archive_7z.pack(args.sevenzip, args.stage, args.out,
                    blocks=[cjk_faces, sorted(n for n in sizes if n not in cjk_faces)])
    with open(os.path.splitext(args.out)[0] + '.provenance.json', 'w', encoding='utf-8') as f:
        json.dump(provenance, f, indent=1, sort_keys=True)
        f.write('\n')
    for name, size in sorted(sizes.items()):
        print('fonts_build: %-24s %8d bytes' % (name, size))


if __name__ == '__main__':
    main()
