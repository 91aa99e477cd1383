#!/usr/bin/env bash
# Runs clazy's checks on the program's use of Qt (connections, signals, the lambdas handed to
# Qt, text and containers) over every file of Sources, every finding an error; the House.clazy
# entries of the test command run it. It takes the build folder's compile commands the way
# scripts/tidy.sh does (and its sharding, jobs, units of a folder's files and memory of clean
# units, in <build>/clazy).
#
#   scripts/clazy.sh <build folder> [--shard K/N] [--jobs J] [folder under Sources ...]
#
# A finding that is wrong is not silenced on its line: its check is taken out of the list
# below, with the reason beside it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

checks=(
  # A connection to a lambda without a context object outlives the object the lambda uses.
  connect-3arg-lambda
  # A lambda given to connect that captures a local by reference, which is gone when it runs.
  lambda-in-connect
  # Qt::UniqueConnection with a lambda, which Qt cannot compare and so never refuses.
  lambda-unique-connection
  # A connection to something that is not a signal (or a slot where a signal must be). It cannot
  # follow a signal held in a variable (the loops that connect one slot to several of the
  # catalogue's signals): it notes "internal error: couldn't find method from pmf connect" there
  # and checks nothing, which is not a finding; those signals are named in the loop's list, and
  # the compiler checks that each is a member of the sender.
  connect-non-signal
  # A connection by name whose signature is not in Qt's normal form, which costs a lookup.
  connect-not-normalized
  # SIGNAL()/SLOT() connections, which the compiler cannot check.
  old-style-connect
  # connect by a name a signal carries more than once, which connects one of them.
  overloaded-signal
  # Slots named on_<object>_<signal>, which connect by an object name nobody sees change.
  connect-by-name
  # A signal or slot declared const, or a signal that is virtual or overrides one.
  const-signal-or-slot
  virtual-signal
  overridden-signal
  # Q_EMIT of a call that is not a signal, or a signal called without it.
  incorrect-emit
  # A type named without its namespace in a signal or slot, which the meta-object cannot find.
  fully-qualified-moc-types
  # A range-for over a temporary Qt container, which detaches it.
  range-loop-detach
  # A detaching call on a temporary, or data() of one that is gone at the end of the line.
  detaching-temporary
  returning-data-from-temporary
  # A change made to a temporary that is thrown away.
  writing-to-temporary
  # A QStringBuilder sum kept in auto, which holds references to its parts.
  auto-unexpected-qstringbuilder
  # A mutable key in an associative container (a float, a pointer that changes).
  mutable-container-key
  # A QColor made by parsing a literal name at run time, where an integer would do.
  qcolor-from-literal
  # QDateTime::currentDateTime().toUTC() and friends, which read the time zone for nothing.
  qdatetime-utc
  # A case-insensitive comparison that folds both texts to compare them.
  qstring-insensitive-allocation
  # An arg() chain with a number where a field width was meant.
  qstring-arg
  # An iterator of a temporary container, which points into nothing.
  temporary-iterator
  # A container built in a loop by a call that finds the same key twice.
  container-anti-pattern
  # An empty QStringLiteral, which is QString().
  empty-qstringliteral
  # A QFileInfo made only to ask whether a file exists.
  qfileinfo-exists
  # qgetenv() made into a QByteArray only to be tested or read as a number.
  qgetenv
  # A child event's object cast with qobject_cast, which fails while the child is half made.
  child-event-qobject-cast
  # An event cast to the wrong type for its event type.
  wrong-qevent-cast
  # A non-trivial local that is made and never read.
  unused-non-trivial-variable
)
# Left out, with the reason: non-pod-global-static (the program's constant tables are statics
# made once at start-up on purpose), qproperty-without-notify (no QML reads our properties), the
# level-2 style checks (ctor-missing-parent-argument, copyable-polymorphic, function-args-by-ref
# and the like), whose findings are matters of taste and which cost the run as much again.

export CLAZY_CHECKS
CLAZY_CHECKS="$(
  IFS=,
  echo "${checks[*]}"
)"
exec "$here/tidy.sh" "$@" --clazy
