"""Builds the skin archive: copies the layouts, texts and bundles of skin/, renders the images and
packs everything with 7z (LZMA2).

usage: skin_build.py --source skin/ --stage DIR --out skin.7z --sevenzip 7z
"""
import argparse
import os
import shutil
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import archive_7z  # noqa: E402
import skin_images  # noqa: E402


def check_texts(source):
    """Fails the build when the text table or a string bundle is malformed (see tools/skin_texts.py)."""
    with open(os.path.join(source, 'multi_language.tsv'), encoding='utf-8') as f:
        rows = [r.split('\t') for r in f.read().replace('\r\n', '\n').split('\n') if r]
    if rows[0][:2] != ['Code', 'language_code'] or rows[1][:2] != ['Language', 'language_name']:
        sys.exit('multi_language.tsv: header rows missing')
    width = len(rows[0])
    ids = [r[1] for r in rows[2:]]
    bad = [r[1] for r in rows[2:] if len(r) != width or not all(r)]
    if bad or len(set(ids)) != len(ids):
        sys.exit('multi_language.tsv: incomplete or duplicate rows: %s' % (bad or 'duplicates'))
    folder = os.path.join(source, 'language')
    for name in sorted(os.listdir(folder)):
        root = ElementTree.parse(os.path.join(folder, name)).getroot()
        bundle_ids = [e.get('id') for e in root if e.tag == 'String']
        if root.tag != 'StringBundle' or root.get('ver') != '100' or sorted(bundle_ids) != sorted(ids):
            sys.exit('%s: does not match the text table' % name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--source', required=True)
    parser.add_argument('--stage', required=True)
    parser.add_argument('--out', required=True)
    parser.add_argument('--sevenzip', required=True)
    args = parser.parse_args()

    check_texts(args.source)
    if os.path.isdir(args.stage):
        shutil.rmtree(args.stage)
    for root, _dirs, files in os.walk(args.source):
        for name in files:
            if not name.endswith(('.xml', '.tsv')):
                continue
            src = os.path.join(root, name)
            dst = os.path.join(args.stage, os.path.relpath(src, args.source))
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copyfile(src, dst)
    for path, data in skin_images.build().items():
        dst = os.path.join(args.stage, path)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(dst, 'wb') as f:
            f.write(data)

    archive_7z.pack(args.sevenzip, args.stage, args.out)


if __name__ == '__main__':
    main()
