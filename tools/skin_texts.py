"""Writes the skin's text files from the translations in tools/skin_texts/<locale>.txt (one text per
line, in the order of IDS): skin/multi_language.tsv (19 locale columns) and the 16 string bundles
skin/language/downloader_<code>.xml. Checks that every translation keeps the placeholders.

usage: skin_texts.py [skin folder]   (default: ../skin next to this script)
"""
import os
import sys
from xml.sax.saxutils import escape

IDS = """Title_wndTitle Label_installing_waiting Label_getversion_info Label_downloading Button_install_now
Button_install_fast Button_start_player MsgBox_error protocol_accept_playerx turn_tip_1 turn_tip_2 turn_tip_3
turn_tip_4 turn_tip_5 turn_tip_6 Title_wndTitle_playerx MsgBox_exit_playerx customer_connect install_error_tip2
customerLink retry downloading_error_tip MsgBox_xp MsgBox_32 jump_download do_exit change_path_tip path_noice
path_more path_ssd path_ok path_not MsgBox_accept_protocol MsgBox_error_path MsgBox_disk_notEnough
Label_choice_path MSGBox_noice MsgBox_exit sure cancel browser Label_path_error Button_install_define
Button_install_back protocol_accept protocol_accept_btn progress_downloading_label progress_downloading_label2
progress_download_label progress_install_label progress_finish_label Label_installingapp_waiting homepage error
download_error_content go_homePage installing_exit_tip Reject Accept Yes No accept_protocol titlename
installSucess googleDriver_downloadingPage googleDriver_downloadLow googleDriver_downloadError install_error_tip
download_error_tip reDownload download_error_tip2 downloadBybrowser download_slowtip download_close facebook_tip
minimize_tip confirm Label_start_from_shortcut Label_verifying_package""".split()

LOCALES = ['zh_CN', 'zh_TW', 'en_US', 'ko_KR', 'vi_VN', 'th_TH', 'in_ID', 'ja_JP', 'ru_RU', 'pt_PT', 'es_ES',
           'ar_IL', 'tr_TR', 'fr_FR', 'de_DE', 'it_IT', 'fa_IR', 'ms_MY', 'uk_UA']
NAMES = {'zh_CN': '简体中文', 'zh_TW': '繁體中文', 'en_US': 'English', 'ko_KR': '한국어', 'vi_VN': 'Tiếng Việt',
         'th_TH': 'ไทย', 'in_ID': 'Bahasa Indonesia', 'ja_JP': '日本語', 'ru_RU': 'Русский', 'pt_PT': 'Português',
         'es_ES': 'Español', 'ar_IL': 'العربية', 'tr_TR': 'Türkçe', 'fr_FR': 'Français', 'de_DE': 'Deutsch',
         'it_IT': 'Italiano', 'fa_IR': 'فارسی', 'ms_MY': 'Bahasa Melayu', 'uk_UA': 'Українська'}
BUNDLES = {'ar': 'ar_IL', 'cn': 'zh_CN', 'de': 'de_DE', 'en': 'en_US', 'es': 'es_ES', 'fa': 'fa_IR', 'fr': 'fr_FR',
           'id': 'in_ID', 'jp': 'ja_JP', 'kr': 'ko_KR', 'pt': 'pt_PT', 'ru': 'ru_RU', 'th': 'th_TH', 'tr': 'tr_TR',
           'tw': 'zh_TW', 'vn': 'vi_VN'}
CUSTOMER_LINK = 'https://community.veltro.example/invite'
LINK_COLOR = '#268fd6'


def load(folder):
    texts = {}
    for locale in LOCALES:
        with open(os.path.join(folder, locale + '.txt'), encoding='utf-8') as f:
            lines = f.read().split('\n')
        if lines and lines[-1] == '':
            lines.pop()
        if len(lines) != len(IDS):
            sys.exit('%s: %d texts, expected %d' % (locale, len(lines), len(IDS)))
        texts[locale] = [CUSTOMER_LINK if t == '{link}' else t for t in lines]
    english = texts['en_US']
    for locale, lines in texts.items():
        for i, text in enumerate(lines):
            if text.count('%s') != english[i].count('%s') or ('\t' in text) or not text.strip():
                sys.exit('%s: bad text for %s: %r' % (locale, IDS[i], text))
            if ('\\r\\n' in english[i]) != ('\\r\\n' in text):
                sys.exit('%s: line break escape missing in %s' % (locale, IDS[i]))
    return texts


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    skin = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'skin')
    texts = load(os.path.join(here, 'skin_texts'))
    rows = ['\t'.join(['Code', 'language_code'] + LOCALES),
            '\t'.join(['Language', 'language_name'] + [NAMES[l] for l in LOCALES])]
    for i, text_id in enumerate(IDS):
        rows.append('\t'.join(['Label', text_id] + [texts[l][i] for l in LOCALES]))
    with open(os.path.join(skin, 'multi_language.tsv'), 'w', encoding='utf-8', newline='') as f:
        f.write('\r\n'.join(rows) + '\r\n')
    os.makedirs(os.path.join(skin, 'language'), exist_ok=True)
    for code, locale in BUNDLES.items():
        out = ['<?xml version="1.0" encoding="UTF-8"?>', '<StringBundle ver="100">']
        for i, text_id in enumerate(IDS):
            text = texts[locale][i]
            if text_id == 'protocol_accept_btn':
                text = '<u %s>%s</u>' % (LINK_COLOR, text)
            out.append('  <String id="%s">%s</String>' % (text_id, escape(text)))
        out.append('</StringBundle>')
        with open(os.path.join(skin, 'language', 'downloader_%s.xml' % code), 'w', encoding='utf-8',
                  newline='\n') as f:
            f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
