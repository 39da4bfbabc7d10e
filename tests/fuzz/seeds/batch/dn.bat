@echo off
dsz portx 3F8,4 ha both sz -r C:\TEMP\1\X.ZIP
IF ERRORLEVEL 1 GOTO badsend
   del 1ok.fla
pkzip -z <C:\TEMP\1\ZIPCMT.TXT C:\TEMP\1\X.ZIP
pkzip -v x.zip > tmp.txt >>log <in
