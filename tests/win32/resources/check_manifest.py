#!/usr/bin/env python3
"""check_manifest.py PROGRAM ARCH VERSION

Reads the application manifest out of PROGRAM (icoutils' wrestool) and checks it as Windows XP's
loader would take it, which refuses a malformed manifest at start-up where later systems and Wine
are lenient: well-formed UTF-8 XML without a byte-order mark, an assemblyIdentity first with the
image's architecture and a four-part version, the run level in the namespace XP knows, and no
dependency (common controls 6 would change the look of every dialog). Then its values: run as the
invoker, the supported systems, and per-monitor DPI awareness in both the older and newer element.
"""
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

ASM1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM2 = "{urn:schemas-microsoft-com:asm.v2}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SUPPORTED = [
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
]


def main(program, arch, version):
    raw = subprocess.run(["wrestool", "-x", "--raw", "--type=24", "--name=1", program],
                         check=True, capture_output=True).stdout
    problems = []

    def expect(condition, text):
        if not condition:
            problems.append(text)

    if not raw:
        print(f"{program} has no manifest (resource 1 of type 24)")
        return 1
    expect(not raw.startswith(b"\xef\xbb\xbf"), "a byte-order mark before the XML declaration")
    expect(raw.startswith(b'<?xml version="1.0" encoding="UTF-8"'), "no UTF-8 XML declaration")
    try:
        root = ElementTree.fromstring(raw.decode("utf-8"))
    except (UnicodeDecodeError, ElementTree.ParseError) as error:
        print(f"the manifest is not well-formed: {error}")
        return 1

    expect(root.tag == ASM1 + "assembly", f"root element {root.tag}")
    expect(root.get("manifestVersion") == "1.0", "manifestVersion is not 1.0")
    children = list(root)
    identity = children[0] if children else None
    expect(identity is not None and identity.tag == ASM1 + "assemblyIdentity",
           "assemblyIdentity is not the first element")
    if identity is not None:
        expect(identity.get("type") == "win32", "assemblyIdentity type is not win32")
        expect(bool(identity.get("name")), "assemblyIdentity has no name")
        expect(identity.get("version") == version,
               f"assemblyIdentity version {identity.get('version')}, not {version}")
        expect(identity.get("processorArchitecture") == arch,
               f"processorArchitecture {identity.get('processorArchitecture')}, not {arch}")
    expect(not any(e.tag.endswith("}dependency") for e in root.iter()),
           "a dependency on another assembly")

    levels = root.findall(f"{ASM2}trustInfo/{ASM2}security/{ASM2}requestedPrivileges/"
                          f"{ASM2}requestedExecutionLevel")
    expect(len(levels) == 1, "no requestedExecutionLevel under an asm.v2 trustInfo")
    expect(root.find(ASM3 + "trustInfo") is None, "trustInfo in the asm.v3 namespace")
    if levels:
        expect(levels[0].get("level") == "asInvoker", f"run level {levels[0].get('level')}")
        expect(levels[0].get("uiAccess") == "false", "uiAccess is not false")

    systems = [e.get("Id") for e in
               root.findall(f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/"
                            f"{COMPATIBILITY}supportedOS")]
    expect(systems == SUPPORTED, f"supported systems {systems}")

    settings = f"{ASM3}application/{ASM3}windowsSettings/"
    dpi_aware = root.find(settings + SETTINGS_2005 + "dpiAware")
    dpi_awareness = root.find(settings + SETTINGS_2016 + "dpiAwareness")
    expect(dpi_aware is not None and dpi_aware.text == "true/pm", "dpiAware is not true/pm")
    expect(dpi_awareness is not None and dpi_awareness.text == "PerMonitorV2, PerMonitor",
           "dpiAwareness is not PerMonitorV2, PerMonitor")

    for problem in problems:
        print(f"manifest of {program}: {problem}")
    if not problems:
        print("the manifest is what Windows XP loads, with the values expected")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
