// net_web.js: the Fetch side of the browser's requests (net_web.cpp),
// linked in with --js-library. The answer's bytes go into memory the
// program frees; a request that gets no answer (no connection, refused by
// the page's rules, timed out, too long) reports a status of 0.
mergeInto(LibraryManager.library, {
  net_web_fetch: function(slot, post, url, header, body, size, timeout_ms, max_body) {
    var options = {method: post ? "POST" : "GET", headers: {}, cache: "no-store"};
    var h = UTF8ToString(header);
    var colon = h.indexOf(":");
    if (colon > 0) options.headers[h.slice(0, colon).trim()] = h.slice(colon + 1).trim();
    if (post) {
      options.headers["Content-Type"] = "application/octet-stream";
      options.body = HEAPU8.slice(body, body + size);
    }
    if (typeof AbortController !== "undefined") {
      var controller = new AbortController();
      options.signal = controller.signal;
      setTimeout(function() { controller.abort(); }, timeout_ms);
    }
    var fail = function() { _net_web_done(slot, 0, 0, 0); };
    fetch(UTF8ToString(url), options).then(function(response) {
      return response.arrayBuffer().then(function(buffer) {
        var bytes = new Uint8Array(buffer);
        if (bytes.length > max_body) return fail();
        var at = _malloc(bytes.length || 1);
        HEAPU8.set(bytes, at);
        _net_web_done(slot, response.status, at, bytes.length);
      });
    }).catch(fail);
  },
});
