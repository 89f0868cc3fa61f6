// node_environment.js — the node build sees the process's own environment (TMPDIR, PATH), as the
// native program does, instead of the fixed one a page gets.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  for (const name of Object.keys(process.env)) ENV[name] = process.env[name];
});
