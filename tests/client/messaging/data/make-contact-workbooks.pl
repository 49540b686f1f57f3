#!/usr/bin/perl
# Writes the contact workbooks the tests read, with Spreadsheet::WriteExcel (Debian package
# libspreadsheet-writeexcel-perl), a writer independent of the program's own.
# Run from this folder: perl make-contact-workbooks.pl
use strict;
use warnings;
use utf8;
use Spreadsheet::WriteExcel;

# The header in row 2 from column B, a number, a date, an empty row, a text that looks like
# a number and a fraction.
{
    my $book = Spreadsheet::WriteExcel->new('contacts.xls') or die "contacts.xls: $!";
    my $sheet = $book->add_worksheet('联系人');
    my $date = $book->add_format(num_format => 'yyyy-mm-dd');
    $sheet->write_string(1, 1, '姓名');
    $sheet->write_string(1, 3, '手机');
    $sheet->write_string(1, 4, '生日');
    $sheet->write_string(2, 1, '张三');
    $sheet->write_number(2, 3, 13900000001);
    $sheet->write_date_time(2, 4, '1990-05-17T', $date);
    $sheet->write_string(4, 1, '李四');
    $sheet->write_number(4, 2, 0.5);
    $sheet->write_string(4, 3, '13900000002');
    $book->close() or die "contacts.xls: $!";
}

# The first sheet empty, the contacts on the second.
{
    my $book = Spreadsheet::WriteExcel->new('empty-first-sheet.xls')
        or die "empty-first-sheet.xls: $!";
    $book->add_worksheet('Sheet1');
    my $second = $book->add_worksheet('Sheet2');
    $second->write_string(0, 0, '姓名');
    $second->write_string(1, 0, '张三');
    $book->close() or die "empty-first-sheet.xls: $!";
}
