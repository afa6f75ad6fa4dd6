# Writes and reads dBASE III tables with Perl's XBase.pm for the interoperation tests.
#
#   xbase_peer.pl write JOBS.json   writes every table the job file describes
#   xbase_peer.pl read FILE...      prints the live records of each table as JSON
#   xbase_peer.pl tail FILE N       prints the count and the last N records as JSON
#
# Texts are latin-1 bytes throughout; values arrive as the texts described in ../table_jobs.h.
use strict;
use warnings;
use JSON::PP;
use XBase;

sub value_of {
    my ($column, $text) = @_;
    return $text eq 'T' ? 1 : 0 if $column->{type} eq 'L';
    return $text;
}

sub write_table {
    my ($job) = @_;
    my @columns = @{ $job->{columns} };
    my $table = XBase->create(
        name           => $job->{path},
        field_names    => [ map { $_->{name} } @columns ],
        field_types    => [ map { $_->{type} } @columns ],
        field_lengths  => [ map { $_->{width} } @columns ],
        field_decimals => [ map { $_->{decimals} } @columns ],
    ) or die XBase->errstr;
    my $n = 0;
    for my $row (@{ $job->{rows} }) {
        my @values = map { value_of($columns[$_], $row->{values}[$_]) } 0 .. $#columns;
        $table->set_record($n, @values) or die $table->errstr;
        $table->delete_record($n) if $row->{deleted};
        ++$n;
    }
    $table->close or die $table->errstr;
}

sub read_table {
    my ($path) = @_;
    my $table = XBase->new(name => $path, ignorememo => 1, ChopBlanks => 1) or die XBase->errstr;
    my @rows;
    for my $n (0 .. $table->last_record) {
        my ($deleted, @values) = $table->get_record($n);
        die $table->errstr unless defined $deleted;
        push @rows, [ map { defined $_ ? "$_" : '' } @values ] unless $deleted;
    }
    $table->close;
    return { path => $path, rows => \@rows };
}

# Each of the last records read at its place: a large table is not read through.
sub tail_of {
    my ($path, $last) = @_;
    my $table = XBase->new(name => $path, ignorememo => 1, ChopBlanks => 1) or die XBase->errstr;
    my $count = $table->last_record + 1;
    my @rows;
    for my $n (($count > $last ? $count - $last : 0) .. $count - 1) {
        my ($deleted, @values) = $table->get_record($n);
        die $table->errstr unless defined $deleted;
        push @rows, [ map { defined $_ ? "$_" : '' } @values ];
    }
    $table->close;
    return { count => $count, rows => \@rows };
}

my $json = JSON::PP->new->ascii;
my $command = shift @ARGV;
if ($command eq 'write') {
    open my $in, '<:raw', $ARGV[0] or die "$ARGV[0]: $!";
    local $/;
    my $jobs = JSON::PP->new->utf8->decode(<$in>);
    write_table($_) for @{ $jobs->{jobs} };
} elsif ($command eq 'tail') {
    print $json->encode(tail_of(@ARGV)), "\n";
} else {
    print $json->encode({ tables => [ map { read_table($_) } @ARGV ] }), "\n";
}
