#!/usr/bin/python3
"""Reads what a running office shows, as an independent UNO client.

usage: writer_probe.py PIPE_NAME

Connects to the office that accepts on PIPE_NAME (a pipe the program under
test opened) and prints one JSON object: {"documents": [{"url": ...,
"zoom": percent, "view": "view data"}, ...]}, or {"error": ...}.  It only
reads; the office is left as it was.
"""
import json
import sys

import uno


def main():
    pipe = sys.argv[1]
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    try:
        ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
    except Exception as e:
        print(json.dumps({"error": str(e)}))
        return
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    docs = []
    e = desktop.getComponents().createEnumeration()
    while e.hasMoreElements():
        doc = e.nextElement()
        entry = {"url": doc.getURL()}
        try:
            ctrl = doc.getCurrentController()
            entry["zoom"] = ctrl.getViewSettings().ZoomValue
            entry["view"] = ctrl.getViewData()
        except Exception as ex:
            entry["error"] = str(ex)
        docs.append(entry)
    print(json.dumps({"documents": docs}, ensure_ascii=False))


if __name__ == "__main__":
    main()
