#!/usr/bin/env python3
"""Every title and body gives a toast document, and a notification body markup, that
a strict XML 1.0 parser (expat) accepts and that reads back as the text the page gave,
with each character XML forbids shown as U+FFFD.

Usage: toast_xml_test.py <toast_document_probe>
"""

import json
import random
import subprocess
import sys
import unittest
import urllib.parse
import xml.dom.minidom

PROBE = sys.argv.pop(1) if len(sys.argv) > 1 else None
REPLACEMENT = "\ufffd"
FORBIDDEN = [chr(c) for c in range(0x20) if chr(c) not in "\t\n\r"] + ["\ufffe", "\uffff"]


def probe(requests):
    lines = "".join(json.dumps(r) + "\n" for r in requests)
    out = subprocess.run([PROBE], input=lines.encode(), capture_output=True, check=True).stdout
    return [json.loads(line) for line in out.decode().splitlines()]


def shown(text):
    """What a reader of the document sees: forbidden characters replaced, line ends
    normalised as every XML parser does."""
    text = "".join(REPLACEMENT if c in FORBIDDEN else c for c in text)
    return text.replace("\r\n", "\n").replace("\r", "\n")


def element_text(element):
    return "".join(node.data for node in element.childNodes if node.nodeType == node.TEXT_NODE)


def random_text(rng):
    pool = FORBIDDEN + list("\t\n\r <>&'\"]]>abc") + ["\u00e9", "\u20ac", "\U0001f600", "\ufffd", "\ufffc"]
    return "".join(rng.choice(pool) for _ in range(rng.randrange(0, 24)))


class ToastXml(unittest.TestCase):
    def check(self, requests):
        for request, answer in zip(requests, probe(requests), strict=True):
            with self.subTest(request=request):
                document = xml.dom.minidom.parseString(answer["document"].encode())
                texts = {t.getAttribute("id"): element_text(t) for t in document.getElementsByTagName("text")}
                self.assertEqual(texts, {"1": shown(request.get("title") or ""), "2": "",
                                         "3": shown(request.get("body") or "")})

                images = document.getElementsByTagName("image")
                if request.get("icon"):
                    self.assertEqual(len(images), 1)
                    self.assertEqual(images[0].getAttribute("placement"), "appLogoOverride")
                    src = images[0].getAttribute("src")
                    self.assertTrue(src.startswith("file:///"))
                    self.assertEqual(urllib.parse.unquote(src[len("file:///"):]), request["icon"].replace("\\", "/"))
                else:
                    self.assertEqual(len(images), 0)

                toast = document.documentElement
                actions = document.getElementsByTagName("action")
                if request.get("requireInteraction"):
                    self.assertEqual(toast.getAttribute("scenario"), "reminder")
                    self.assertEqual([(a.getAttribute("activationType"), a.getAttribute("arguments"))
                                      for a in actions], [("system", "dismiss")])
                    self.assertEqual(actions[0].parentNode.tagName, "actions")
                    self.assertIs(actions[0].parentNode.parentNode, toast)
                else:
                    self.assertFalse(toast.hasAttribute("scenario"))
                    self.assertEqual(len(actions), 0)

                markup = xml.dom.minidom.parseString(("<body>" + answer["markup"] + "</body>").encode())
                self.assertEqual(element_text(markup.documentElement), shown(request.get("body") or ""))

    def test_vertical_tab_in_body(self):
        self.check([{"title": "Reminder", "body": "before\u000bafter"}])

    def test_each_forbidden_character(self):
        self.check([{"title": c, "body": "x" + c + "y"} for c in FORBIDDEN])

    def test_markup_characters_and_both_templates(self):
        text = "Tom & Jerry's <show> \"quoted\" ]]> <![CDATA[ x"
        self.check([{"title": text, "body": text, "major": major} for major in (6, 10)])

    def test_absent_texts(self):
        self.check([{"title": None, "body": None, "sound": None}, {"sound": "Alarm2"}])

    def test_icon_paths_read_back_from_the_image_element(self):
        self.check([{"title": "Deal", "icon": path} for path in (
            "C:\\Users\\Ann\\AppData\\Local\\co.lumeqra.crm\\notification-icons\\1.png",
            "C:\\Users\\O'Neil & \"Sons\" <x>\\%20 #?\u00e9\\2.png",
        )])

    def test_requiring_interaction_is_a_reminder_with_the_systems_dismiss_action(self):
        self.check([{"title": "Incoming call", "body": "Ann", "requireInteraction": flag, "major": major}
                    for flag in (True, False) for major in (6, 10)])

    def test_random_texts(self):
        rng = random.Random(13)
        self.check([{"title": random_text(rng), "body": random_text(rng)} for _ in range(500)])


if __name__ == "__main__":
    unittest.main()
