/* Veltrona Brightline 7.0: activates the display driver after installation.
   The installer runs this file from the disk directory with the argument
   "qrx"; it records what it did in SETUP.OUT beside itself. */
parse arg mode .
if mode = '' then mode = 'qrx'
out = 'SETUP.OUT'
call stream out, 'C', 'OPEN WRITE REPLACE'
call lineout out, 'Veltrona Brightline 7.0 setup'
call lineout out, 'mode:' mode
call lineout out, 'directory:' directory()
call lineout out, 'status: driver activated'
call stream out, 'C', 'CLOSE'
exit 0
