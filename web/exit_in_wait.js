// exit_in_wait.js — joined to the program's run-time support (after it, inside its module): the
// program's end, when it comes in the part of the run that a wait for a line resumed, ends there.
// The run-time ends a run by throwing its exit status through the code that called the program;
// after a wait that code is the promise the wait resumed from, which would then end rejected with
// nothing to take the rejection, and a browser reports that as an uncaught error (Firefox does
// even when the page declines it). The exit itself has already been seen (onExit).
Asyncify.handleAsync = (startAsync) =>
  Asyncify.handleSleep((wakeUp) => {
    startAsync()
      .then(wakeUp)
      .catch((reason) => {
        if (!(reason instanceof ExitStatus)) throw reason;
      });
  });
