/*
 * Holds two complete HTML pages as constant strings, with their styles and script inline. Both are
 * raw string literals, which end at the first closing parenthesis directly followed by a double
 * quote, so that pair must not appear in the page text or script.
 */
#include "server/front_page.h"

namespace qmx::server {

// The button is disabled while the request runs, so a second click cannot make a second game; it
// is enabled again only on failure, as success leaves the page. A replay is listed only if its
// link starts with this page's own origin and "/game/". Player names are appended as text, so
// markup in a name is shown rather than interpreted. The section stays hidden when no entry passes
// or the list cannot be fetched.
const char* const kFrontPage = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Quelmordanix</title>
<link rel="icon" href="data:,">
<style>
  body { background: #000; color: #aaa; font: 18px/1.5 monospace; margin: 3em auto; max-width: 40em; padding: 0 1em; }
  h1 { color: #5ff; font-size: 1.6em; }
  button { background: #00a; color: #fff; border: 2px solid #55f; font: inherit; padding: 0.4em 1.2em; cursor: pointer; }
  button:disabled { opacity: 0.5; cursor: wait; }
  #problem { color: #f55; }
  a { color: #5ff; }
  #finished ul { padding-left: 1.2em; }
</style>
</head>
<body>
<h1>Quelmordanix</h1>
<p>A turn-based space-conquest game for two to six players, human or computer, played here in the browser.</p>
<p>Start a game, choose its settings and name its human players; then give each of them
the invitation link the game shows you. Keep your own link: it is your seat.</p>
<p><button id="new">New game</button></p>
<p id="problem"></p>
<section id="finished" hidden>
<h2>Games to watch again</h2>
<p>Games that are over, every screen of them, at the pace they were played.</p>
<ul id="replays"></ul>
</section>
<script>
const button = document.getElementById("new");
button.addEventListener("click", async () => {
  button.disabled = true;
  try {
    const answer = await fetch("/api/games", {method: "POST"});
    if (!answer.ok) throw new Error(answer.status);
    const game = await answer.json();
    location.href = game.creator;
  } catch (e) {
    document.getElementById("problem").textContent = "The server could not start a game (" + e.message + ").";
    button.disabled = false;
  }
});
fetch("/api/replays").then(answer => answer.ok ? answer.json() : null).then(list => {
  const games = list && Array.isArray(list.games) ? list.games : [];
  const items = document.getElementById("replays");
  for (const game of games) {
    if (typeof game.replay !== "string" || !game.replay.startsWith(location.origin + "/game/")) continue;
    const item = document.createElement("li");
    const link = document.createElement("a");
    link.href = game.replay;
    link.textContent = "watch";
    const players = Array.isArray(game.players) ? game.players.map(String).join(", ") : "";
    item.append(link, " " + (players || "computers only") + ", game turn " + Number(game.gameTurn));
    items.append(item);
  }
  document.getElementById("finished").hidden = items.children.length === 0;
}).catch(() => {});
</script>
</body>
</html>
)";

// Needs no other file, so it can be shown while the build folder is still empty.
const char* const kPageNotBuilt = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Quelmordanix</title></head>
<body style="background:#000;color:#aaa;font:18px/1.5 monospace;margin:3em">
<p>The game's page is not built. Build the browser edition with
<code>bash scripts/web.sh --build</code> and start the server with
<code>--web build/web</code> (<code>bash scripts/serve.sh</code> does both).</p>
</body>
</html>
)";

}  // namespace qmx::server
